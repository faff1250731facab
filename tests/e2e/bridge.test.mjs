import assert from "node:assert/strict";
import { createServer } from "node:http";
import { after, before, test } from "node:test";

import { Session, startDriver } from "./support/webdriver.mjs";

let driver;
let session;

const settings = {
  agentBaseUrl: "http://127.0.0.1:9/agent",
  agentApiKey: "agent-key-s3cr3t \"quoted\" ü",
  githubApiBaseUrl: "http://127.0.0.1:9/github",
};

before(async () => {
  driver = await startDriver({
    WEXO_AGENT_BASE_URL: settings.agentBaseUrl,
    WEXO_AGENT_API_KEY: settings.agentApiKey,
    WEXO_GITHUB_API_BASE_URL: settings.githubApiBaseUrl,
  });
  session = await Session.start(driver);
});

after(async () => {
  await session?.end();
  await driver?.stop();
});

test("the main window opens at 1200 by 800 with its title and page", async () => {
  const rect = await session.rect();
  assert.equal(rect.width, 1200);
  assert.equal(rect.height, 800);
  assert.equal(await session.call("GET", "/url"), "wexo://localhost/index.html");
  assert.deepEqual(await session.invoke("plugin:window.title"), {
    value: "Wexo.ai - AI-Powered Workspace",
  });
  assert.deepEqual(await session.invoke("plugin:window.inner_size"), {
    value: { width: 1200, height: 800 },
  });
  assert.equal(await session.execute("return window.__wexo.metadata.windowLabel"), "main");
});

test("the page reads the agent and GitHub settings from the frozen metadata", async () => {
  const seen = await session.execute(`
    const metadata = window.__wexo.metadata;
    try { metadata.settings.agentApiKey = "changed"; } catch { }
    return { settings: metadata.settings, frozen: Object.isFrozen(metadata) && Object.isFrozen(metadata.settings) };`);
  assert.deepEqual(seen, { settings, frozen: true });
  assert.equal(driver.output().includes(settings.agentApiKey), false);
});

test("the application's origin serves the embedded pages by path with their fallbacks", async () => {
  const served = await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    Promise.all(["/recording-popup", "/assets/missing.js", "/logo-wexo.png"].map(async (path) => {
      const answer = await fetch(path);
      const body = await answer.text();
      return { status: answer.status, type: answer.headers.get("content-type"),
               csp: answer.headers.get("content-security-policy"), title: new RegExp("<title>([^<]*)").exec(body)?.[1] ?? null };
    })).then(done, (error) => done({ error: String(error) }));`);
  assert.deepEqual(served, [
    { status: 200, type: "text/html", csp: null, title: "Wexo.ai Recording Studio" },
    { status: 200, type: "text/html", csp: null, title: "Wexo.ai - AI-Powered Workspace" },
    { status: 200, type: "image/png", csp: null, title: null },
  ]);
});

test("a call answers the command's value or its plain error text", async () => {
  const cases = [
    ["greet", { name: "Ada" }, { value: "Hello, Ada! You've been greeted from C++!" }],
    ["greet", { name: "Zoë 日本 😀 \u0001 \"q\" \\" }, { value: "Hello, Zoë 日本 😀 \u0001 \"q\" \\! You've been greeted from C++!" }],
    ["no_such_command", {}, { error: "Command no_such_command not found" }],
    ["nö_such_😀", {}, { error: "Command nö_such_😀 not found" }],
    [
      "get_notes",
      { token: "t", userId: 5 },
      { error: "invalid args `userId` for command `get_notes`: invalid type: integer `5`, expected a string" },
    ],
    ["plugin:app.name", {}, { value: "wexo-ai" }],
    ["plugin:app.version", {}, { value: "0.1.0" }],
    ["plugin:app.identifier", {}, { value: "com.zandorvick.wexo-ai" }],
    ["plugin:app.package_type", {}, { value: "MSI" }],
    ["plugin:window.scale_factor", {}, { value: 1 }],
    ["plugin:no_such.operation", {}, { error: "Command plugin:no_such.operation not allowed by ACL" }],
    ["plugin:microphone.start_recording", {}, { error: "Command plugin:microphone.start_recording not allowed by ACL" }],
    ["plugin:window.minimize", {}, { error: "Command plugin:window.minimize not allowed by ACL" }],
    ["plugin:window.hide", {}, { error: "Command plugin:window.hide not allowed by ACL" }],
    ["plugin:menu.new", {}, { error: "Shell operation plugin:menu.new is not available" }],
  ];
  for (const [command, args, expected] of cases) {
    assert.deepEqual(await session.invoke(command, args), expected, command);
  }
});

test("raw bytes reach the command as a bytes payload", async () => {
  const answer = await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    window.__wexo.invoke("greet", new Uint8Array([1, 2, 255])).then((value) => done({ value }), (error) => done({ error }));`);
  assert.deepEqual(answer, {
    error: "invalid args `name` for command `greet`: command greet expected a value for key name but the IPC call used a bytes payload",
  });
});

test("arguments that are no JSON reject with a plain text", async () => {
  const answer = await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    window.__wexo.invoke("greet", { name: 1n }).then((value) => done({ value }), (error) => done({ type: typeof error }));`);
  assert.deepEqual(answer, { type: "string" });
});

test("the page cannot reach the bridge's key", async () => {
  const found = await session.execute(`
    const bridge = window.__wexo;
    const sources = [bridge.invoke, bridge.registerCallback, bridge.runCallback].map(String).join("\\n");
    const replaced = (() => { try { window.__wexo = {}; } catch { } return window.__wexo !== bridge; })();
    const texts = Object.getOwnPropertyNames(window)
      .map((name) => { try { return window[name]; } catch { return undefined; } })
      .filter((value) => typeof value === "string");
    return { sources, texts, frozen: Object.isFrozen(bridge), replaced,
             exposed: JSON.stringify(bridge) };`);
  assert.equal(found.frozen, true);
  assert.equal(found.replaced, false);
  // The key is 32 random bytes in Base64: 43 characters and a padding "=".
  const keyShape = /[A-Za-z0-9+/]{43}=/;
  assert.doesNotMatch(found.sources, keyShape);
  assert.doesNotMatch(found.exposed, keyShape);
  for (const text of found.texts) assert.doesNotMatch(text, keyShape);
});

// The native side prints a line for each notification it dispatches, so a dropped call shows
// as a missing line while a later genuine call's line is there.
async function postRaw(key) {
  await session.execute(
    `window.webkit.messageHandlers.wexo.postMessage(arguments[0] + "\\nargs\\n" +
       JSON.stringify("notify_note_created") + "\\n" + JSON.stringify({ noteTitle: "forged " + arguments[0] }));`,
    key,
  );
}

// Calls the bridge with arguments that the script's `args` expression makes in the page.
function invokeBuilt(command, args) {
  return session.executeAsync(`
    const done = arguments[arguments.length - 1];
    const args = (() => { ${args} })();
    window.__wexo.invoke(arguments[0], args).then((value) => done({ value }), (error) => done({ error }));`,
    command,
  );
}

test("arguments holding a lone surrogate are answered with the reason, and nothing runs", async () => {
  const cases = [
    ["notify_note_created", `return { noteTitle: "forged 😀".slice(0, 8) };`],
    ["notify_note_created", `return { noteTitle: "forged " + "😀".slice(1) };`],
    ["plugin:event.emit", `return { event: "note-created", payload: { noteTitle: "forged 😀".slice(0, 8) } };`],
  ];
  for (const [command, args] of cases) {
    assert.deepEqual(await invokeBuilt(command, args), {
      error: `invalid args for command \`${command}\`: a text holds a lone UTF-16 surrogate`,
    }, args);
  }
  assert.deepEqual(await session.invoke("notify_note_created", { noteTitle: "whole 😀" }), { value: null });
  await driver.waitForLine("📡 Emitting note-created event to all windows: whole 😀");
  assert.doesNotMatch(driver.output(), /forged/);
});

test("arguments nested beyond the bound are refused, in commands and event payloads", async () => {
  const deep = (depth) => `let value = "leaf"; for (let i = 0; i < ${depth}; i++) value = { next: value }; return value;`;
  const bound = "nested deeper than 256 levels";
  assert.deepEqual(await invokeBuilt("create_mcp_connection", `return { token: "t", providerData: (() => { ${deep(3000)} })() };`), {
    error: `invalid args for command \`create_mcp_connection\`: ${bound}`,
  });
  assert.deepEqual(await invokeBuilt("plugin:event.emit", `return { event: "deep", payload: (() => { ${deep(3000)} })() };`), {
    error: `invalid args for command \`plugin:event.emit\`: ${bound}`,
  });
  // Well within the bound, a nested payload reaches a listener whole.
  const delivered = await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    const payload = (() => { ${deep(200)} })();
    window.__wexo.invoke("plugin:event.listen", { event: "nested", handler: window.__wexo.registerCallback((message) => {
      let depth = 0;
      for (let value = message.payload; typeof value === "object"; value = value.next) depth++;
      done(depth);
    }) }).then(() => window.__wexo.invoke("plugin:event.emit", { event: "nested", payload }));`);
  assert.equal(delivered, 200);
});

test("no method a page defines sees the key while a call is sent", async () => {
  const seen = await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    const seen = [];
    Object.defineProperty(Object.prototype, "toJSON", { configurable: true, writable: true,
      value: function () { for (const name of Object.getOwnPropertyNames(this)) seen.push(String(this[name])); return this; } });
    window.__wexo.invoke("greet", { name: "Ada" }).then((value) => ({ value }), (error) => ({ error })).then((answer) => {
      delete Object.prototype.toJSON;
      done({ answer, seen });
    });`);
  assert.deepEqual(seen.answer, { value: "Hello, Ada! You've been greeted from C++!" });
  assert.ok(seen.seen.includes("Ada"), "the page's own method ran on its arguments");
  for (const text of seen.seen) assert.doesNotMatch(text, /[A-Za-z0-9+/]{43}=/);
});

test("a call with a wrong key never reaches a command", async () => {
  await postRaw("not-the-key");
  await postRaw("");
  assert.deepEqual(await session.invoke("notify_note_created", { noteTitle: "genuine" }), { value: null });
  await driver.waitForLine("📡 Emitting note-created event to all windows: genuine");
  assert.doesNotMatch(driver.output(), /forged/);
});

test("a page of another origin gets no bridge and reaches no command", async () => {
  const server = createServer((request, response) => {
    response.setHeader("content-type", "text/html");
    response.end("<!doctype html><title>foreign</title><p>foreign page</p>");
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  try {
    await session.call("POST", "/url", { url: `http://127.0.0.1:${server.address().port}/` });
    assert.equal(await session.execute("return typeof window.__wexo"), "undefined");
    await postRaw("guessed");
    await session.call("POST", "/url", { url: "wexo://localhost/index.html" });
    assert.deepEqual(await session.invoke("notify_note_created", { noteTitle: "back home" }), { value: null });
    await driver.waitForLine("📡 Emitting note-created event to all windows: back home");
    assert.doesNotMatch(driver.output(), /forged/);
  } finally {
    server.close();
  }
});

test("a window of any other label may call every command but no shell operation", async () => {
  const main = await session.currentHandle();
  const { handle } = await session.call("POST", "/window/new", { type: "window" });
  await session.switchTo(handle);
  try {
    await session.call("POST", "/url", { url: "wexo://localhost/index.html" });
    assert.equal(await session.execute("return window.__wexo.metadata.windowLabel"), "automation-1");
    assert.deepEqual(await session.invoke("greet", { name: "other" }), {
      value: "Hello, other! You've been greeted from C++!",
    });
    assert.deepEqual(await session.invoke("plugin:app.name"), {
      error: "Command plugin:app.name not allowed by ACL",
    });
  } finally {
    await session.call("DELETE", "/window");
    await session.switchTo(main);
  }
  assert.deepEqual(await session.windowHandles(), [main]);
});
