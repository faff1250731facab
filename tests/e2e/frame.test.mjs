import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import {
  bodyText,
  register,
  signIn,
  startApp,
  storedKeys,
  storeSessionAndReload,
  uniqueName,
  waitForFrame,
  waitForText,
} from "./support/session.mjs";
import { leaveRail, openRail, waitForRail } from "./support/rail.mjs";
import { breakCardDates, breakFrameEntries, mendCardDates } from "./support/render-failures.mjs";
import { blur, focusedLabel, pressKey, tabTo } from "./support/keyboard.mjs";
import { keys } from "./support/webdriver.mjs";

let app;
let session;
const dora = { username: uniqueName("dora_"), email: `${uniqueName("dora")}@example.com`, password: "pw-s3cr3t-frame" };

before(async () => {
  app = await startApp();
  session = app.session;
  const { token, user } = await register(session, dora);
  const note = await session.invoke("create_note", { token, userId: user.id, request: { title: "Frame note" } });
  assert.ok(note.value, JSON.stringify(note));
  await storeSessionAndReload(session, { token, user: JSON.stringify(user) });
  await waitForFrame(session);
});

after(async () => {
  await session?.end();
  await app?.driver.stop();
});

const measure = () =>
  session.execute(`
    const rail = document.querySelector("[data-testid=sidebar-rail]");
    const label = [...rail.querySelectorAll("a span")].find((span) => span.textContent === "Home");
    return {
      railWidth: rail.getBoundingClientRect().width,
      railShown: getComputedStyle(rail).display !== "none",
      barShown: getComputedStyle(document.querySelector("[data-testid=sidebar-bar]")).display !== "none",
      labelShown: getComputedStyle(label).display !== "none",
      name: rail.innerText.includes("Wexo.ai"),
    };`);

async function waitForMeasure(width) {
  await waitForRail(session, width);
  await session.waitFor("return !document.getAnimations().length");
  return measure();
}

test("on a wide window the rail shows icons only until the pointer enters it", async () => {
  await session.moveTo({ x: 900, y: 400 });
  assert.deepEqual(await waitForMeasure(60), { railWidth: 60, railShown: true, barShown: false, labelShown: false, name: false });
  await session.moveTo(await session.element("[data-testid=sidebar-rail]"));
  assert.deepEqual(await waitForMeasure(300), { railWidth: 300, railShown: true, barShown: false, labelShown: true, name: true });
  await session.moveTo({ x: 900, y: 400 });
  assert.deepEqual(await waitForMeasure(60), { railWidth: 60, railShown: true, barShown: false, labelShown: false, name: false });
});

test("on a wide window the rail opens while the keyboard moves through its entries", async () => {
  await session.moveTo({ x: 900, y: 400 });
  await waitForMeasure(60);
  await blur(session);
  await tabTo(session, "(element) => element.getAttribute('aria-label') === 'Home'");
  assert.equal((await waitForMeasure(300)).labelShown, true);
  await tabTo(session, "(element) => !element.closest('[data-testid=sidebar-rail]')");
  assert.equal((await waitForMeasure(60)).labelShown, false);
});

test("the entries switch the view", async () => {
  await session.click(await session.elementWithText("Settings", "a"));
  await waitForText(session, "Account Settings");
  await session.click(await session.elementWithText("Home", "a"));
  await waitForText(session, "Frame note");
  assert.ok(!(await bodyText(session)).includes("Account Settings"));
});

test("a screen that fails to draw shows the failure screen beside a usable sidebar; Reload draws it again", async () => {
  const choose = async (label) => {
    await openRail(session);
    await session.click(await session.elementWithText(label, "a"));
    await leaveRail(session);
  };
  await breakCardDates(session);
  await choose("Settings");
  await choose("Home");
  await waitForText(session, "Something went wrong");
  await choose("Settings");
  await waitForText(session, "Account Settings");
  await choose("Home");
  await waitForText(session, "Something went wrong");
  await mendCardDates(session);
  await session.click(await session.elementWithText("Reload", "button"));
  await waitForText(session, "Frame note");
});

test("the dock's options show once its button is pressed and stay after use", async () => {
  assert.equal((await session.elements("[data-testid=dock-options]")).length, 0);
  const dock = await session.element("button[aria-label='Quick actions']");
  await session.click(dock);
  await session.click(await session.elementWithText("Create Note", "button"));
  await session.waitFor("return !!document.querySelector('[role=dialog]')");
  await session.call("POST", "/actions", {
    actions: [{ type: "key", id: "keyboard", actions: [{ type: "keyDown", value: keys.escape }, { type: "keyUp", value: keys.escape }] }],
  });
  await session.waitFor("return !document.querySelector('[role=dialog]')");
  assert.equal((await session.elements("[data-testid=dock-options]")).length, 1);
  await session.click(dock);
  await session.waitFor("return !document.querySelector('[data-testid=dock-options]')");
});

test("the pop-up action pressed twice gives one pop-up and logs the refusal", async () => {
  const main = await session.currentHandle();
  await session.execute(`
    window.loggedErrors = [];
    const error = console.error;
    console.error = (...args) => { window.loggedErrors.push(args.map(String).join(" ")); error(...args); };`);
  await session.click(await session.element("button[aria-label='Quick actions']"));
  const open = await session.elementWithText("Open pop-up view", "button");
  await session.click(open);
  await session.switchToLabel("recording-popup");
  await session.switchTo(main);
  await session.click(open);
  const logged = await session.waitFor("return window.loggedErrors.find((line) => line.startsWith('Error creating recording popup window:'))");
  assert.equal(logged, "Error creating recording popup window: a window with the label `recording-popup` already exists");
  assert.equal((await session.windowHandles()).length, 2);

  await session.switchToLabel("recording-popup");
  // Closed after the script has answered, so the driver gets its answer from a live window.
  await session.execute("setTimeout(() => window.__wexo.invoke('plugin:window.close'), 100)");
  await session.switchTo(main);
  while ((await session.windowHandles()).length > 1) await new Promise((resolve) => setTimeout(resolve, 100));
  await session.click(await session.element("button[aria-label='Quick actions']"));
});

test("a narrow window shows the top bar; the overlay stays open after an entry until it is closed", async () => {
  await session.setRect({ width: 700, height: 800 });
  await session.waitFor("return window.innerWidth < 768");
  const shown = await measure();
  assert.equal(shown.railShown, false);
  assert.equal(shown.barShown, true);

  await session.click(await session.element("[aria-label='Open menu']"));
  await session.waitFor("return !!document.querySelector('[data-testid=sidebar-overlay]')");
  await session.waitFor("return !document.getAnimations().length");
  await session.click(await session.elementWithText("Settings", "*[@data-testid='sidebar-overlay']//a"));
  await waitForText(session, "Account Settings");
  assert.equal((await session.elements("[data-testid=sidebar-overlay]")).length, 1);

  await session.click(await session.element("[aria-label='Close menu']"));
  await session.waitFor("return !document.querySelector('[data-testid=sidebar-overlay]')");
  await session.setRect({ width: 1200, height: 800 });
  await session.waitFor("return window.innerWidth >= 768");
});

test("on a narrow window the menu opens, leads to an entry and closes by keyboard", async () => {
  await session.setRect({ width: 700, height: 800 });
  await session.waitFor("return window.innerWidth < 768");
  await blur(session);
  await tabTo(session, "(element) => element.getAttribute('aria-label') === 'Open menu'");
  await pressKey(session, keys.enter);
  await session.waitFor("return !!document.querySelector('[data-testid=sidebar-overlay]')");
  await tabTo(session, "(element) => element.getAttribute('aria-label') === 'Close menu'", { most: 1 });
  await tabTo(session, "(element) => element.closest('[data-testid=sidebar-overlay]') && element.textContent === 'Settings'");
  await pressKey(session, keys.enter);
  await waitForText(session, "Account Settings");
  await tabTo(session, "(element) => element.getAttribute('aria-label') === 'Close menu'", { back: true });
  assert.equal(await focusedLabel(session), "Close menu");
  await pressKey(session, keys.space);
  await session.waitFor("return !document.querySelector('[data-testid=sidebar-overlay]')");
  await session.setRect({ width: 1200, height: 800 });
  await session.waitFor("return window.innerWidth >= 768");
});

test("a selected note keeps the content area: a view chosen meanwhile shows after Back, and the note survives a logout", async () => {
  // Each entry is clicked on the opened rail, and the rail is narrow and still again before a
  // click in the content, so no click lands while the content moves.
  const choose = async (label) => {
    await openRail(session);
    await session.click(await session.elementWithText(label, "a"));
    if (label !== "Logout") await leaveRail(session);
  };
  await choose("Home");
  await waitForText(session, "Frame note");
  await session.click(await session.elementWithText("Frame note"));
  await waitForText(session, "Back to Notes");
  await choose("Settings");
  assert.ok(!(await bodyText(session)).includes("Account Settings"));
  await session.click(await session.elementWithText("Back to Notes", "button"));
  await waitForText(session, "Account Settings");

  await choose("Home");
  await session.click(await session.elementWithText("Frame note"));
  await waitForText(session, "Back to Notes");
  await choose("Logout");
  await signIn(session, dora.username, dora.password);
  await waitForText(session, "Back to Notes");
  await session.click(await session.elementWithText("Back to Notes", "button"));
  await waitForText(session, "My Notes");
});

test("a failure outside the content area shows the failure screen over the window; Sign in again leads to sign-in", async () => {
  await session.setRect({ width: 1200, height: 800 });
  await breakFrameEntries(session);
  await session.click(await session.elementWithText("Settings", "a"));
  await waitForText(session, "Something went wrong");
  assert.equal((await session.elements("[data-testid=sidebar-rail]")).length, 0);
  await session.click(await session.elementWithText("Sign in again", "button"));
  await waitForText(session, "Enter your credentials to access your account");
  assert.deepEqual(await storedKeys(session), []);
  // A fresh page, without the broken entries.
  await session.call("POST", "/refresh", {});
  await signIn(session, dora.username, dora.password);
  await waitForFrame(session);
});
