// Screenshots of the agent chat (welcome, a tool in use, a rendered reply, a failure) and of the service connections
// screen, connected and not. Run under the test services and Xvfb:
//   tests/support/services.sh xvfb-run -a env WEXO_BINARY=build/src/wexo-ai node tests/screenshots/chat.mjs

import { startAgentStandIn } from "../e2e/support/agent-stand-in.mjs";
import { startGitHubStandIn } from "../e2e/support/github-stand-in.mjs";
import { Session, startDriver } from "../e2e/support/webdriver.mjs";
import { keys, openView, signUp, typeInto, waitForText } from "../e2e/support/workspace.mjs";
import { shoot } from "./shots.mjs";

const reply = [
  "### Today's plan",
  "",
  "Here is what I found in your **notes** and *tasks*, with ~~old~~ updated items for the `quarterly report`:",
  "",
  "1. Finish the report",
  "4. Call the team about [the roadmap](https://example.com/road_map_2026)",
  "- Review pull requests",
  "- Reply to مرحبا بالعالم 👋",
  "",
  "```bash",
  "git log --oneline | head -5",
  "```",
  "Anything else? <b>Markup</b> stays text.",
].join("\n");

const line = (event) => `data: ${JSON.stringify(event)}\n`;
const token = "ghp_s3cr3t_screenshot";

const agent = await startAgentStandIn();
const github = await startGitHubStandIn({
  token,
  user: { id: 583231, login: "octocat", name: "The Octocat", email: "octo@example.com", avatar_url: "" },
});
const driver = await startDriver({
  WEXO_AGENT_BASE_URL: agent.url,
  WEXO_AGENT_API_KEY: agent.apiKey,
  WEXO_GITHUB_API_BASE_URL: github.url,
});
const session = await Session.start(driver);

try {
  await session.setRect({ width: 1200, height: 800 });
  await signUp(session);
  await openView(session, "Agents");
  await waitForText(session, "Wexo Agents");
  await shoot(session, "chat-welcome", 2000);

  let release;
  const held = new Promise((resolve) => (release = resolve));
  agent.scriptOnce("stream", {
    chunks: [line({ type: "tool", tool_name: "search_notes" }), { until: held }, line({ type: "content", content: reply })],
  });
  const field = () => session.element("textarea[name=message]");
  await typeInto(session, await field(), "What should I do today?" + keys.enter);
  await waitForText(session, "Using tools...");
  await shoot(session, "chat-using-tools", 2000);
  release();
  await waitForText(session, "Anything else?");
  await shoot(session, "chat-reply", 2000);

  agent.scriptOnce("stream", { status: 500, body: "agent down" });
  await session.waitFor(`return !document.body.innerText.includes("AI is typing")`);
  await typeInto(session, await field(), "And tomorrow?" + keys.enter);
  await waitForText(session, "Please make sure the agent API is running at base_url");
  await session.execute(`[...document.querySelectorAll('[data-role="assistant"]')].at(-1).scrollIntoView()`);
  await shoot(session, "chat-failure", 1500);

  await openView(session, "Extensions");
  await waitForText(session, "Available MCP Servers");
  await shoot(session, "connections-not-connected", 2000);

  await typeInto(session, await session.element("input[type=password]"), token);
  await session.click(Object.values(await session.execute(
    `return [...document.querySelectorAll("button")].find((b) => b.textContent === "Connect GitHub")`))[0]);
  await waitForText(session, "GitHub connected successfully!");
  await shoot(session, "connections-connected", 2000);
} finally {
  await session.end();
  await driver.stop();
  await agent.close();
  await github.close();
}
