import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { startAgentStandIn } from "./support/agent-stand-in.mjs";
import { Session, startDriver } from "./support/webdriver.mjs";
import { keys, openView, signUp, typeInto, waitForText } from "./support/workspace.mjs";

let agent;

before(async () => {
  agent = await startAgentStandIn();
});

after(() => agent?.close());

const failure = "⚠️ Error: Agent service is not configured\n\nPlease make sure the agent API is running at base_url";

// A base the pages would resolve against their own origin, whose fallback answers every path
// with the main page: nothing may be sent, and the chat says the service is not configured.
for (const [name, base] of [
  ["a blank", () => " "],
  ["the stand-in's address without a scheme", () => agent.url.replace(/^http:\/\//, "")],
]) {
  test(`with ${name} as the agent base URL nothing is sent and the chat says so`, async () => {
    agent.reset();
    const driver = await startDriver({ WEXO_AGENT_BASE_URL: base(), WEXO_AGENT_API_KEY: agent.apiKey });
    const session = await Session.start(driver);
    try {
      await signUp(session);
      await openView(session, "Agents");
      await waitForText(session, "Wexo Agents");
      await typeInto(session, await session.element("textarea[name=message]"), "Hello agent" + keys.enter);
      await session.waitFor(`return document.querySelectorAll('[data-role="assistant"]').length === 1`);
      const shown = await session.execute(
        `return document.querySelector('[data-role="assistant"] .markdown-content').innerText.trim()`,
      );
      assert.equal(shown.replace(/\n+/g, "\n"), failure.replace(/\n+/g, "\n"));
      assert.deepEqual(agent.requests(), []);
      assert.deepEqual(agent.preflights(), []);
    } finally {
      await session.end();
      await driver.stop();
    }
  });
}
