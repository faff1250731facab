import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import popupWindow from "../../frontend/src/recording-popup-window.json" with { type: "json" };
import { Session, startDriver } from "./support/webdriver.mjs";

const popupOptions = { label: popupWindow.label, ...popupWindow.options };

let driver;
let session;
let main;
let popup;

before(async () => {
  driver = await startDriver();
  session = await Session.start(driver);
  main = await session.currentHandle();
});

after(async () => {
  await session?.end();
  await driver?.stop();
});

// What the X server holds of the program's window with this title: its depth (32 for a
// transparent window) and the size of the icon it was given.
function xWindow(title) {
  const info = execFileSync("xwininfo", ["-name", title], { encoding: "utf8" });
  const icon = execFileSync("xprop", ["-name", title, "_NET_WM_ICON"], { encoding: "utf8" });
  return { depth: Number(/Depth: (\d+)/.exec(info)?.[1]), icon: /Icon \((\d+ x \d+)\)/.exec(icon)?.[1] };
}

test("the main window opens uncentred at the screen's corner, opaque, resizable and decorated, with the icon", async () => {
  await session.switchTo(main);
  assert.deepEqual(await session.rect(), { x: 0, y: 0, width: 1200, height: 800 });
  for (const [operation, expected] of [
    ["plugin:window.is_resizable", true],
    ["plugin:window.is_decorated", true],
    ["plugin:window.is_always_on_top", false],
    ["plugin:window.is_visible", true],
  ]) {
    assert.deepEqual(await session.invoke(operation), { value: expected }, operation);
  }
  assert.deepEqual(xWindow("Wexo.ai - AI-Powered Workspace"), { depth: 24, icon: "32 x 32" });
});

test("the main window opens the pop-up with its options, and only one", async () => {
  assert.deepEqual(await session.invoke("plugin:webview.create_window", { options: popupOptions }), {
    value: null,
  });
  assert.deepEqual(await session.invoke("plugin:webview.create_window", { options: popupOptions }), {
    error: `a window with the label \`${popupWindow.label}\` already exists`,
  });
  popup = await session.switchToLabel(popupWindow.label);
  const { url, title, x, y, width, height, decorations, alwaysOnTop, resizable } = popupWindow.options;
  assert.equal(await session.call("GET", "/url"), `wexo://localhost/${url}`);
  assert.deepEqual(await session.rect(), { x, y, width, height });
  for (const [operation, expected] of [
    ["plugin:window.title", title],
    ["plugin:window.is_decorated", decorations],
    ["plugin:window.is_always_on_top", alwaysOnTop],
    ["plugin:window.is_resizable", resizable],
    ["plugin:window.inner_size", { width, height }],
    ["plugin:window.outer_position", { x, y }],
  ]) {
    assert.deepEqual(await session.invoke(operation), { value: expected }, operation);
  }
  assert.equal((await session.windowHandles()).length, 2);
  // With no agent service set, the pages get an empty base URL and GitHub's own API.
  const { agentBaseUrl, agentApiKey, githubApiBaseUrl } = await session.execute(
    "return window.__wexo.metadata.settings",
  );
  assert.deepEqual({ agentBaseUrl, githubApiBaseUrl, keyType: typeof agentApiKey }, {
    agentBaseUrl: "",
    githubApiBaseUrl: "https://api.github.com",
    keyType: "string",
  });
});

test("minimizing is refused to the main window and allowed to the pop-up", async () => {
  await session.switchTo(main);
  assert.deepEqual(await session.invoke("plugin:window.minimize"), {
    error: "Command plugin:window.minimize not allowed by ACL",
  });
  await session.switchTo(popup);
  assert.deepEqual(await session.invoke("plugin:window.minimize"), { value: null });
  assert.deepEqual(await session.invoke("plugin:window.start_dragging"), { value: null });
});

test("the pop-up resolves the Downloads folder", async () => {
  await session.switchTo(popup);
  assert.deepEqual(await session.invoke("plugin:path.resolve_directory", { directory: "download" }), {
    value: join(process.env.HOME, "Downloads"),
  });
  assert.deepEqual(await session.invoke("plugin:path.resolve_directory", { directory: "nowhere" }), {
    error: "unknown directory `nowhere`",
  });
});

test("the driven pop-up keeps WebKit's own confirm, which the driver answers", async () => {
  await session.switchTo(popup);
  for (const [action, answer] of [["accept", true], ["dismiss", false]]) {
    await session.execute("setTimeout(() => { window.answer = confirm('Stop the recording?'); }, 0)");
    let text;
    for (let attempt = 0; text === undefined; attempt++) {
      text = await session.call("GET", "/alert/text").catch((error) => {
        if (attempt > 50 || error.webdriver !== "no such alert") throw error;
        return sleep(100).then(() => undefined);
      });
    }
    assert.equal(text, "Stop the recording?");
    await session.call("POST", `/alert/${action}`, {});
    assert.equal(await session.execute("return window.answer"), answer, action);
  }
});

async function listenAll(handle) {
  await session.switchTo(handle);
  return session.executeAsync(`
    const done = arguments[arguments.length - 1];
    window.received = [];
    const handler = window.__wexo.registerCallback((message) => window.received.push(message));
    Promise.all(["note-created", "recording-started"].map((event) =>
      window.__wexo.invoke("plugin:event.listen", { event, handler })))
      .then((ids) => { window.listenerIds = ids; done(ids); }, (error) => done({ error }));`);
}

test("both windows receive each event once with the payload unchanged", async () => {
  const popupIds = await listenAll(popup);
  const mainIds = await listenAll(main);
  assert.equal(mainIds.length, 2);
  assert.ok(popupIds.every((id) => typeof id === "number" && !mainIds.includes(id)));

  const title = 'He said "hi"\nline two — Привет, 日本語 ✅';
  assert.deepEqual(await session.invoke("notify_note_created", { noteTitle: title }), { value: null });
  assert.deepEqual(await session.invoke("notify_recording_started", { noteTitle: "" }), { value: null });
  await driver.waitForLine("📡 Emitting recording-started event to all windows: ");

  for (const [handle, ids] of [[main, mainIds], [popup, popupIds]]) {
    await session.switchTo(handle);
    await session.waitFor("return window.received.length >= 2");
    await sleep(300);
    const received = await session.execute("return window.received");
    assert.deepEqual(
      received.sort((a, b) => a.event.localeCompare(b.event)),
      [
        { event: "note-created", id: ids[0], payload: { noteTitle: title } },
        { event: "recording-started", id: ids[1], payload: { noteTitle: "" } },
      ],
    );
  }
});

test("listening needs an event name and a callback id", async () => {
  await session.switchTo(main);
  for (const [args, error] of [
    [{ event: "note created", handler: 1 }, "invalid argument `event`: only letters, digits, - / : and _"],
    [{ event: "", handler: 1 }, "invalid argument `event`: only letters, digits, - / : and _"],
    [{ handler: 1 }, "invalid argument `event`: expected a text"],
    [{ event: "note-created", handler: -1 }, "invalid argument `handler`: expected a whole number"],
  ]) {
    assert.deepEqual(await session.invoke("plugin:event.listen", args), { error }, JSON.stringify(args));
  }
});

test("a window that stopped listening receives nothing more", async () => {
  await session.switchTo(popup);
  const answer = await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    window.received = [];
    window.__wexo.invoke("plugin:event.unlisten", { event: "note-created", eventId: window.listenerIds[0] })
      .then(done, (error) => done({ error }));`);
  assert.equal(answer, null);
  await session.switchTo(main);
  await session.execute("window.received = []");
  assert.deepEqual(await session.invoke("notify_note_created", { noteTitle: "after" }), { value: null });
  await session.waitFor("return window.received.length === 1");
  await sleep(300);
  await session.switchTo(popup);
  assert.deepEqual(await session.execute("return window.received"), []);
});

test("closing the pop-up leaves the main window alone", async () => {
  await session.switchTo(popup);
  // The window goes right after its answer; the call starts once the driver has its result.
  await session.execute('setTimeout(() => window.__wexo.invoke("plugin:window.close"), 200);');
  await session.switchTo(main);
  for (let attempt = 0; (await session.windowHandles()).length > 1; attempt++) {
    assert.ok(attempt < 50, "the pop-up did not close");
    await sleep(100);
  }
  assert.deepEqual(await session.windowHandles(), [main]);
  assert.deepEqual(await session.invoke("plugin:webview.create_window", { options: popupOptions }), {
    value: null,
  });
});
