// The agent chat rendering streamed replies in the real program: for each chunk, the time from
// the stand-in writing it to the page painting its text (and to its text being in the markup),
// and the longest time the page's main thread did not get to run a 5 ms timer (its longest
// stall). Two replies: 20 kB of ordinary markdown in many chunks, and 12,000 characters of link
// openers that never close ("[a](" over and over) in 20 chunks. Each at two paces: one chunk
// every 10 ms, and all chunks at once.
// Prints the median, 95th percentile and largest delay, the time until the whole reply was
// painted, and the longest stall.
//
//   tests/support/services.sh xvfb-run -a node bench/chat.mjs build/src/wexo-ai [chunks] [replies]
//
// `replies` is a comma-separated choice of "markdown" and "links" (both by default).
import { resolve } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

import { startAgentStandIn } from "../tests/e2e/support/agent-stand-in.mjs";
import { Session, startDriver } from "../tests/e2e/support/webdriver.mjs";
import { keys, openView, signUp, typeInto, waitForText } from "../tests/e2e/support/workspace.mjs";

const program = resolve(process.argv[2] ?? "build/src/wexo-ai");
const markdownChunks = Number(process.argv[3] ?? 100);
const chosen = (process.argv[4] ?? "markdown,links").split(",");

// Chunk i's text carries the mark "§i§", so the page can tell when it is shown.
const replies = {
  markdown: {
    chunks: markdownChunks,
    text(index) {
      const head = `\n${index % 10 === 0 ? "### Part" : "- **Point**"} §${index}§ with \`code\` and *emphasis*, `;
      const filler = "lorem ipsum dolor sit amet ".repeat(20);
      return (head + filler).slice(0, Math.floor((20 * 1024) / markdownChunks));
    },
  },
  // One line with no ")" anywhere: every "[" starts a link that never finds its end.
  links: {
    chunks: 20,
    text(index) {
      const mark = `§${index}§`;
      return "[a](".repeat(150).slice(0, 600 - mark.length) + mark;
    },
  },
};

const line = (event) => `data: ${JSON.stringify(event)}\n`;

// Records in the page when each mark first shows in the reply's markup and when the frame after
// that ran (in epoch milliseconds), and the longest gap between two runs of a 5 ms timer. A mark
// put into the markup by a frame's own callbacks is painted in that frame, but counted at the
// next one.
const watchScript = `
  const clock = () => performance.timeOrigin + performance.now();
  window.__inMarkup = {};
  window.__painted = {};
  window.__stall = 0;
  let last = performance.now();
  window.__ticks = setInterval(() => {
    const now = performance.now();
    window.__stall = Math.max(window.__stall, now - last);
    last = now;
  }, 5);
  let unpainted = [];
  const log = document.querySelector("[role=log]");
  new MutationObserver(() => {
    const bubbles = log.querySelectorAll('[data-role="assistant"]');
    const text = bubbles[bubbles.length - 1]?.textContent ?? "";
    for (const match of text.matchAll(/§(\\d+)§/g)) {
      if (window.__inMarkup[match[1]]) continue;
      window.__inMarkup[match[1]] = clock();
      if (unpainted.push(match[1]) > 1) continue;
      requestAnimationFrame(() => {
        for (const mark of unpainted) window.__painted[mark] = clock();
        unpainted = [];
      });
    }
  }).observe(log, { childList: true, subtree: true, characterData: true });`;

function delays(written, times) {
  const sorted = written.map((time, index) => times[index] - time).sort((a, b) => a - b);
  const at = (share) => sorted[Math.min(sorted.length - 1, Math.floor(share * sorted.length))];
  return `median ${at(0.5).toFixed(0)} ms, p95 ${at(0.95).toFixed(0)} ms, max ${sorted.at(-1).toFixed(0)} ms`;
}

function summary(name, reply, written, { inMarkup, painted, stall }) {
  const whole = Math.max(...Object.values(painted)) - written[0];
  console.log(
    `${name}: ${written.length} chunks of ${reply.text(1).length} characters; chunk painted after ` +
      `${delays(written, painted)} (in the markup after ${delays(written, inMarkup)}); ` +
      `whole reply painted ${whole.toFixed(0)} ms after the first chunk; longest stall ${stall.toFixed(0)} ms`,
  );
}

const agent = await startAgentStandIn();
const driver = await startDriver({ WEXO_AGENT_BASE_URL: agent.url, WEXO_AGENT_API_KEY: agent.apiKey });
const session = await Session.start(driver, program);

async function run(name, reply, pace) {
  await openView(session, "Home");
  await openView(session, "Agents");
  await waitForText(session, "Wexo Agents");
  const gates = Array.from({ length: reply.chunks }, () => {
    let open;
    const until = new Promise((resolve) => (open = resolve));
    return { until, open };
  });
  agent.scriptOnce("stream", {
    chunks: gates.flatMap((gate, index) => [{ until: gate.until }, line({ type: "content", content: reply.text(index) })]),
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
  await session.waitFor(`return Object.keys(window.__painted).length === arguments[0]`, 600000, reply.chunks);
  const seen = await session.execute(
    "clearInterval(window.__ticks); return { inMarkup: window.__inMarkup, painted: window.__painted, stall: window.__stall }",
  );
  summary(name, reply, written, seen);
}

try {
  await signUp(session);
  for (const key of chosen) {
    await run(`${key}, paced 10 ms`, replies[key], 10);
    await run(`${key}, at once`, replies[key], 0);
  }
} finally {
  await session.end();
  await driver.stop();
  await agent.close();
}
