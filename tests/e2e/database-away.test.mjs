// The database goes away under open screens and comes back: each screen says what failed, never
// shows the failure as an empty list, keeps what was typed, and works again on the next action.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { boardColumns, card, focusCard, keys, press } from "./support/board.mjs";
import { ownCluster } from "./support/cluster.mjs";
import { clickCss, clickText, createNote, openCreateDialog, showView, texts, typeInto, waitForText } from "./support/notes.mjs";
import { bodyText, signIn, waitForFrame } from "./support/session.mjs";
import { Session, startDriver } from "./support/webdriver.mjs";
import { signUp } from "./support/workspace.mjs";

let cluster;
let driver;
let session;
let user;
let token;

before(async () => {
  cluster = await ownCluster();
  driver = await startDriver({ DATABASE_URL: cluster.url });
  session = await Session.start(driver);
  user = await signUp(session, "away");
  token = await session.execute(`return localStorage.getItem("auth_token")`);
});

after(async () => {
  await session?.end();
  await driver?.stop();
  cluster?.remove();
});

const alertText = () => session.execute(`return document.querySelector("[role=alert]")?.textContent ?? null`);
const fieldValue = (css) => session.execute("return document.querySelector(arguments[0]).value", css);
const shows = async (text) => (await bodyText(session)).includes(text);

test("the notes grid and the dialog say what failed and recover on the next action", async () => {
  for (const title of ["First", "Second", "Third"]) await createNote(session, token, user.id, { title });
  await showView(session, "Tasks");
  await showView(session, "Home");
  await waitForText(session, "[data-note-card] h3", "First");

  await cluster.away(async () => {
    await showView(session, "Tasks");
    await showView(session, "Home");
    await waitForText(session, "div", "Failed to load notes");
    assert.equal(await shows("No notes yet"), false, "a failed load is no empty list");
    assert.deepEqual(await texts(session, "[data-note-card] h3"), []);

    await openCreateDialog(session);
    await typeInto(session, "#title", "Written while away");
    await typeInto(session, "#content", "Kept");
    await clickCss(session, 'button[type="submit"]');
    await waitForText(session, "[data-slot=dialog-content] div", "Failed to create note");
    assert.deepEqual([await fieldValue("#title"), await fieldValue("#content")], ["Written while away", "Kept"]);
  });

  await clickCss(session, 'button[type="submit"]');
  await session.waitFor(`return !document.querySelector("[data-slot=dialog-content]")`);
  await waitForText(session, "[data-note-card] h3", "Written while away");
  assert.deepEqual(await texts(session, "[data-note-card] h3"), ["Written while away", "Third", "Second", "First"]);
  assert.equal(await shows("Failed to load notes"), false);
});

test("the board says what failed, keeps the typed title and the stored order, and recovers", async () => {
  for (const [title, status] of [["Plan trip", "backlog"], ["Book hotel", "this_week"]]) {
    const answer = await session.invoke("create_task", { token, userId: user.id, request: { title, status } });
    assert.equal(answer.error, undefined);
  }
  await showView(session, "Home");
  await showView(session, "Tasks");
  await session.waitFor(`return !!document.querySelector("input[data-column=today]")`);
  const stored = await boardColumns(session);

  await cluster.away(async () => {
    await typeInto(session, "input[data-column=today]", "Buy milk" + keys.enter);
    await session.waitFor(`return document.querySelector("[role=alert]")?.textContent === "Failed to create task"`);
    assert.equal(await fieldValue("input[data-column=today]"), "Buy milk");

    await focusCard(session, "Plan trip");
    await press(session, keys.space, keys.right, keys.space);
    await session.waitFor(`return document.querySelector("[role=alert]")?.textContent === "Failed to save task positions"`);
    // The reload fails too: the card goes back where the drag began.
    await session.waitFor(`return document.getElementById("backlog").innerText.includes("Plan trip")`);
    assert.deepEqual(await boardColumns(session), stored);
  });

  // The next Enter adds the kept title.
  await typeInto(session, "input[data-column=today]", keys.enter);
  await session.waitFor(`return document.getElementById("today").innerText.includes("Buy milk")`);
  assert.equal(await fieldValue("input[data-column=today]"), "");
  assert.equal(await alertText(), null);

  await focusCard(session, "Plan trip");
  await press(session, keys.space, keys.right, keys.space);
  for (let attempt = 0; cluster.sql(`SELECT status FROM tasks WHERE title = 'Plan trip'`) !== "this_week"; attempt++) {
    assert.ok(attempt < 100, "the move is stored");
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.equal(await alertText(), null);

  await cluster.away(async () => {
    await showView(session, "Home");
    await showView(session, "Tasks");
    await session.waitFor(`return document.querySelector("[role=alert]")?.textContent === "Failed to load tasks"`);
    assert.equal(await shows("Drop tasks here or type above"), false, "columns never loaded are not shown empty");
    assert.equal(await session.execute(`return document.querySelectorAll("input[data-column]").length`), 0);
  });

  await showView(session, "Home");
  await showView(session, "Tasks");
  await session.waitFor(`return !!document.querySelector("input[data-column=today]")`);
  assert.deepEqual(await boardColumns(session), { backlog: [], this_week: ["Plan trip", "Book hotel"], today: ["Buy milk"], done: [] });
  assert.ok(await card(session, "Buy milk"));
});

test("sign-in says the database failed without the client's words, keeps the fields, and works again", async () => {
  const password = "pw-s3cr3t-long-enough";
  await clickText(session, "a", "Logout");
  await cluster.away(async () => {
    await signIn(session, user.username, password);
    await session.waitFor(`return document.querySelector("[role=alert]")?.textContent === "Database query failed"`);
    const shown = await bodyText(session);
    assert.doesNotMatch(shown, /127\.0\.0\.1|port|connection/i);
    assert.equal(await fieldValue("#email"), user.username);
    assert.equal(await fieldValue("#password"), password);
  });
  await session.click(await session.elementWithText("Sign In", "button"));
  await waitForFrame(session);
});
