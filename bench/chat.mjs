// The agent chat rendering a 20 kB streamed markdown reply in the real program: for each chunk,
// the time from the stand-in writing it to the page showing its text. Two paces: one chunk
// every 10 ms, and all chunks at once. Prints the median, 95th percentile and largest delay,
// and the time until the whole reply was shown.
//
//   tests/support/services.sh xvfb-run -a node bench/chat.mjs build/src/wexo-ai [chunks]
import { resolve } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

import { startAgentStandIn } from "../tests/e2e/support/agent-stand-in.mjs";
import { Session, startDriver } from "../tests/e2e/support/webdriver.mjs";
import { keys, openView, signUp, typeInto, waitForText } from "../tests/e2e/support/workspace.mjs";

const program = resolve(process.argv[2] ?? "build/src/wexo-ai");
const chunkCount = Number(process.argv[3] ?? 100);
const replyBytes = 20 * 1024;

// Chunk i's text carries the mark "§i§", so the page can tell when it is shown.
function chunkText(index) {
  const head = `\n${index % 10 === 0 ? "### Part" : "- **Point**"} §${index}§ with \`code\` and *emphasis*, `;
  const filler = "lorem ipsum dolor sit amet ".repeat(20);
  return (head + filler).slice(0, Math.floor(replyBytes / chunkCount));
}

const line = (event) => `data: ${JSON.stringify(event)}\n`;

// Records in the page when each mark first shows in the reply, in epoch milliseconds.
const watchScript = `
  window.__shown = {};
  const log = document.querySelector("[role=log]");
  new MutationObserver(() => {
    const bubbles = log.querySelectorAll('[data-role="assistant"]');
    const text = bubbles[bubbles.length - 1]?.textContent ?? "";
    const now = performance.timeOrigin + performance.now();
    for (const match of text.matchAll(/§(\\d+)§/g)) window.__shown[match[1]] ??= now;
  }).observe(log, { childList: true, subtree: true, characterData: true });`;

function summary(name, written, shown) {
  const delays = written.map((time, index) => shown[index] - time).sort((a, b) => a - b);
  const at = (share) => delays[Math.min(delays.length - 1, Math.floor(share * delays.length))];
  const whole = Math.max(...Object.values(shown)) - written[0];
  console.log(
    `${name}: ${delays.length} chunks of ${Math.floor(replyBytes / chunkCount)} B; chunk shown after ` +
      `median ${at(0.5).toFixed(1)} ms, p95 ${at(0.95).toFixed(1)} ms, max ${delays.at(-1).toFixed(1)} ms; ` +
      `whole reply shown ${whole.toFixed(0)} ms after the first chunk`,
  );
}

const agent = await startAgentStandIn();
const driver = await startDriver({ WEXO_AGENT_BASE_URL: agent.url, WEXO_AGENT_API_KEY: agent.apiKey });
const session = await Session.start(driver, program);

async function run(name, pace) {
  await openView(session, "Home");
  await openView(session, "Agents");
  await waitForText(session, "Wexo Agents");
  const gates = Array.from({ length: chunkCount }, () => {
    let open;
    const until = new Promise((resolve) => (open = resolve));
    return { until, open };
  });
  agent.scriptOnce("stream", {
    chunks: gates.flatMap((gate, index) => [{ until: gate.until }, line({ type: "content", content: chunkText(index) })]),
  });
  const field = await session.element("textarea[name=message]");
  const requests = agent.requests("stream").length + 1;
  await typeInto(session, field, `Bench ${name}` + keys.enter);
  await agent.waitForRequest("stream", requests);
  await session.waitFor(`return document.querySelector("[role=log]")`);
  await session.execute(watchScript);

  const written = [];
  for (const gate of gates) {
    written.push(Date.now());
    gate.open();
    if (pace) await sleep(pace);
  }
  await session.waitFor(`return Object.keys(window.__shown).length === arguments[0]`, 60000, chunkCount);
  const shown = await session.execute("return window.__shown");
  summary(name, written, shown);
}

try {
  await signUp(session);
  await run("paced 10 ms", 10);
  await run("at once", 0);
} finally {
  await session.end();
  await driver.stop();
  await agent.close();
}
