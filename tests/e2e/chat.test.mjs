import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import { startAgentStandIn } from "./support/agent-stand-in.mjs";
import { Session, startDriver, tempFolder } from "./support/webdriver.mjs";
import { bodyText, fillTextArea, keys, openView, signUp, typeInto, waitForText } from "./support/workspace.mjs";

let agent;
let driver;
let session;
let user;
let openedLog;

before(async () => {
  agent = await startAgentStandIn();
  openedLog = join(tempFolder("opened"), "urls.log");
  driver = await startDriver({
    WEXO_AGENT_BASE_URL: agent.url,
    WEXO_AGENT_API_KEY: agent.apiKey,
    WEXO_OPEN_URL_LOG: openedLog,
  });
  session = await Session.start(driver);
  user = await signUp(session);
  await openView(session, "Agents");
  await waitForText(session, "Wexo Agents");
});

after(async () => {
  await session?.end();
  await driver?.stop();
  await agent?.close();
});

function gate() {
  let open;
  const until = new Promise((resolve) => (open = resolve));
  return { until, open };
}

const line = (event) => `data: ${JSON.stringify(event)}\n`;

// Cuts a text's UTF-8 bytes at the given offsets, so chunks split lines and characters.
function cut(text, ...offsets) {
  const bytes = Buffer.from(text);
  return [0, ...offsets].map((start, index) => bytes.subarray(start, offsets[index] ?? bytes.length));
}

async function field() {
  return session.element("textarea[name=message]");
}

async function say(text) {
  await typeInto(session, await field(), text + keys.enter);
}

const rows = (role) =>
  session.execute(`return [...document.querySelectorAll('[data-role="${role}"]')].map((row) => row.innerText.replace(/\\s+/g, " ").trim())`);

const submitButton = () => session.execute(`return document.querySelector("button[type=submit]")`);

async function clearPrompt() {
  await typeInto(session, await field(), keys.control + "a");
  await typeInto(session, await field(), keys.backspace);
}

// Lines joined by Shift+Enter, each but the last typed in a call of its own.
async function typeLines(lines) {
  for (const [index, text] of lines.entries()) {
    await typeInto(session, await field(), index < lines.length - 1 ? text + keys.shift + keys.enter : text);
  }
}

const firstReply = "## Plan 🚀\n\n1. **Buy** milk\n5. Read [the docs](https://example.com/my_file_name.md)";

test("a streamed reply renders as it arrives, after Using tools..., from chunks that split lines and characters", async () => {
  const afterTool = gate();
  const afterFirstText = gate();
  const first = line({ type: "content", content: "## Plan 🚀\n\n1. **Buy** mi" });
  const rest = line({ type: "content", content: "lk\n5. Read [the docs](https://example.com/my_file_name.md)" });
  agent.scriptOnce("stream", {
    headers: { "content-type": "text/event-stream" },
    chunks: [
      line({ type: "tool", tool_name: "search_notes" }),
      { until: afterTool.until },
      // Inside the rocket's four bytes, and in the middle of the second line.
      ...cut(first, Buffer.from(first).indexOf(Buffer.from("🚀")) + 2),
      { until: afterFirstText.until },
      ...cut(rest, 20, 45),
      ": keepalive\n\n",
      "data: [DONE]\n\n",
    ],
  });

  await say("Hello agent");
  await waitForText(session, "Using tools...");
  assert.deepEqual(await rows("user"), ["Hello agent"]);
  assert.ok((await bodyText(session)).includes("AI is typing"));
  // The conversation's field takes over from the welcome field.
  assert.equal(await session.execute(`return document.activeElement === document.querySelector("textarea[name=message]")`), true);

  // While the reply streams, Enter neither sends nor starts a line; typing goes on.
  await typeInto(session, await field(), "more" + keys.enter);
  assert.equal(await session.execute(`return document.querySelector("textarea[name=message]").value`), "more");
  assert.equal(agent.requests("stream").length, 1);

  afterTool.open();
  await session.waitFor(`return document.querySelector('[data-role="assistant"] h2')`);
  assert.equal(await session.execute(`return document.querySelector('[data-role="indicator"]')`), null);
  assert.equal(await session.execute(`return document.querySelector('[data-role="assistant"] h2').textContent`), "Plan 🚀");

  afterFirstText.open();
  await session.waitFor(`return document.querySelector('[data-role="assistant"] a')`);
  await session.waitFor(`return !document.body.innerText.includes("AI is typing")`);
  const reply = await session.execute(`
    const bubble = document.querySelector('[data-role="assistant"] .markdown-content');
    return {
      strong: bubble.querySelector("strong").textContent,
      markers: [...bubble.querySelectorAll("div.flex > span:first-child")].map((marker) => marker.textContent),
      items: [...bubble.querySelectorAll("div.flex > span:last-child")].map((item) => item.textContent),
      href: bubble.querySelector("a").getAttribute("href"),
      target: bubble.querySelector("a").target,
    };`);
  assert.deepEqual(reply, {
    strong: "Buy",
    markers: ["1.", "2."],
    items: ["Buy milk", "Read the docs"],
    href: "https://example.com/my_file_name.md",
    target: "_blank",
  });
  assert.equal((await rows("assistant")).length, 1);

  const [request] = agent.requests("stream");
  assert.deepEqual(request.json, { prompt: "Hello agent", user_id: user.id, conversation_history: [] });
  assert.ok(request.headers["x-api-key"] === agent.apiKey);
});

test("a link in a reply opens in the system's handler", async () => {
  await session.click(await session.element('[data-role="assistant"] a'));
  // A call of its own marks the end of the click's work.
  await session.invoke("plugin:opener.open_url", { url: "https://example.com/end" });
  const opened = existsSync(openedLog) ? readFileSync(openedLog, "utf8").split("\n").filter(Boolean) : [];
  assert.deepEqual(opened, ["https://example.com/my_file_name.md", "https://example.com/end"]);
  assert.equal(await session.call("GET", "/url"), "wexo://localhost/index.html");
});

test("blanks send nothing; the second message, of two lines, carries the first exchange as history", async () => {
  // Clear what was typed during the first reply.
  await clearPrompt();
  await typeInto(session, await field(), "   " + keys.enter);
  assert.equal(await session.execute(`return arguments[0].disabled`, await submitButton()), true);
  assert.equal(agent.requests("stream").length, 1);

  agent.scriptOnce("stream", { chunks: [line({ type: "content", content: "Second answer" })] });
  await clearPrompt();
  await typeLines(["And the", "second?" + keys.enter]);
  const [, second] = await agent.waitForRequest("stream", 2);
  assert.equal(second.json.prompt, "And the\nsecond?");
  assert.deepEqual(second.json.conversation_history, [
    { role: "user", content: "Hello agent" },
    { role: "assistant", content: firstReply },
  ]);
  await session.waitFor(`return document.body.innerText.includes("Second answer") && !document.body.innerText.includes("AI is typing")`);
  assert.equal(
    await session.execute(`return [...document.querySelectorAll('[data-role="user"]')].at(-1).innerText.trim()`),
    "And the\nsecond?",
  );
});

test("the prompt field grows up to six lines and then scrolls", async () => {
  const measure = () => session.execute(`const field = document.querySelector("textarea[name=message]");
    return { height: field.clientHeight, scrolls: field.scrollHeight > field.clientHeight };`);
  const sizes = [];
  for (const count of [1, 3, 6, 7, 12]) {
    await clearPrompt();
    await typeLines(Array.from({ length: count }, (_, index) => `line ${index + 1}`));
    sizes.push(await measure());
  }
  await clearPrompt();
  const [one, three, six, seven, twelve] = sizes;
  assert.ok(one.height < three.height && three.height < six.height, JSON.stringify(sizes));
  assert.deepEqual([six.scrolls, seven.scrolls, twelve.scrolls], [false, true, true]);
  assert.equal(seven.height, six.height);
  assert.equal(twelve.height, six.height);
});

const failureNote = "Please make sure the agent API is running at base_url";

test("a failure shows its message, refuses sending for 3 s and recovers", async (t) => {
  const cases = [
    {
      name: "a reply outside 2xx",
      reply: { status: 500, body: "agent down" },
      shown: ["⚠️ Error: Agent API error: 500 - agent down " + failureNote],
    },
    {
      name: "an error event after some text",
      reply: {
        chunks: [
          line({ type: "tool", tool_name: "search_notes" }),
          line({ type: "content", content: "Partial" }),
          line({ type: "tool", tool_name: "search_tasks" }),
          line({ type: "error", error: "tool crashed" }),
        ],
      },
      shown: ["Partial", "⚠️ Error: tool crashed " + failureNote],
    },
  ];
  for (const { name, reply, shown } of cases) {
    await t.test(name, async () => {
      const before = (await rows("assistant")).length;
      const sent = agent.requests("stream").length;
      agent.scriptOnce("stream", reply);
      await say(name);
      await session.waitFor(`return document.querySelectorAll('[data-role="assistant"]').length === arguments[0]`, 10000, before + shown.length);
      assert.deepEqual((await rows("assistant")).slice(before), shown);

      // In the error status the button shows the cross, is disabled, and Enter sends nothing.
      assert.equal(await session.execute(`return !!document.querySelector("button[type=submit] .lucide-x")`), true);
      await typeInto(session, await field(), "too soon" + keys.enter);
      assert.equal(await session.execute(`return arguments[0].disabled`, await submitButton()), true);
      assert.ok((await bodyText(session)).includes("AI is typing"));
      assert.equal(agent.requests("stream").length, sent + 1);

      await session.waitFor(`return !arguments[0].disabled`, 10000, await submitButton());
      assert.ok(!(await bodyText(session)).includes("AI is typing"));
      await clearPrompt();
    });
  }

  // The failure during a tool's use leaves no "Using tools..." for the next request.
  const held = gate();
  agent.scriptOnce("stream", { chunks: [{ until: held.until }, line({ type: "content", content: "Back again" })] });
  const count = agent.requests("stream").length + 1;
  await say("After the failures");
  await waitForText(session, "Thinking...");
  assert.ok(!(await bodyText(session)).includes("Using tools..."));
  held.open();
  const history = (await agent.waitForRequest("stream", count)).at(-1).json.conversation_history;
  assert.deepEqual(history.slice(-3), [
    { role: "user", content: "an error event after some text" },
    { role: "assistant", content: "Partial" },
    { role: "assistant", content: `⚠️ Error: tool crashed\n\n${failureNote}` },
  ]);
  await waitForText(session, "Back again");
});

test("markup, emoji, right-to-left and long texts show as text in both bubbles", async () => {
  const long = "x".repeat(400);
  const text = `<img src=x onerror="window.pwned=1"> مرحبا بالعالم 👩‍💻 ${long}`;
  agent.scriptOnce("stream", { chunks: [line({ type: "content", content: text })] });
  await fillTextArea(session, "textarea[name=message]", text);
  await say("");
  await session.waitFor(`return [...document.querySelectorAll('[data-role="assistant"]')].at(-1).innerText.includes("مرحبا")`);
  assert.equal((await rows("user")).at(-1), text);
  assert.equal((await rows("assistant")).at(-1), text);
  const checks = await session.execute(`
    const log = document.querySelector("[role=log]");
    return {
      images: [...log.querySelectorAll("img")].every((image) => image.getAttribute("src") === "/logo-wexo.png"),
      pwned: window.pwned === undefined,
      fits: [...log.querySelectorAll("[data-role] > div[dir]")].every((bubble) => bubble.getBoundingClientRect().right <= log.getBoundingClientRect().right),
    };`);
  assert.deepEqual(checks, { images: true, pwned: true, fits: true });
});

test("a reply of 12,000 characters of links that never close streams in 20 chunks while the window answers", async () => {
  // One line of "[a](" and no ")": every "[" starts a link that never finds its end.
  const chunk = "[a](".repeat(150);
  const gates = Array.from({ length: 20 }, gate);
  agent.scriptOnce("stream", {
    chunks: gates.flatMap(({ until }) => [{ until }, line({ type: "content", content: chunk })]),
  });
  await session.waitFor(`return !document.body.innerText.includes("AI is typing")`);
  const earlier = (await rows("assistant")).length;
  const count = agent.requests("stream").length + 1;
  await say("Links, please");
  await agent.waitForRequest("stream", count);

  // Each look at the page during the stream is timed; the window must answer every one.
  const replyLength = () =>
    session.execute(
      `return document.querySelectorAll('[data-role="assistant"]')[arguments[0]]?.textContent.length ?? 0`,
      earlier,
    );
  let slowest = 0;
  for (const [index, { open }] of gates.entries()) {
    open();
    const until = Date.now() + 30000;
    for (;;) {
      const started = Date.now();
      const length = await replyLength();
      slowest = Math.max(slowest, Date.now() - started);
      if (length === (index + 1) * chunk.length) break;
      assert.ok(Date.now() < until, `chunk ${index + 1} not shown; the reply has ${length} characters`);
      await sleep(50);
    }
  }
  assert.ok(slowest < 2000, `the window took ${slowest} ms to answer during the stream`);
  await session.waitFor(`return !document.body.innerText.includes("AI is typing")`);
  const reply = await session.execute(`
    const bubble = document.querySelectorAll('[data-role="assistant"] .markdown-content')[arguments[0]];
    return { text: bubble.textContent, links: bubble.querySelectorAll("a").length };`, earlier);
  assert.deepEqual(reply, { text: chunk.repeat(20), links: 0 });
});

test("leaving the view discards the conversation", async () => {
  await openView(session, "Home");
  await openView(session, "Agents");
  await waitForText(session, "Wexo Agents");
  assert.equal(await session.execute(`return document.querySelectorAll("[data-role]").length`), 0);
  assert.equal(
    await session.execute(`return document.querySelector("textarea[name=message]").placeholder`),
    "What would you like to know about your notes?",
  );
});
