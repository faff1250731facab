import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import {
  addTask,
  boardColumns,
  card,
  columnText,
  focusCard,
  keys,
  openBoard,
  pointerDrag,
  pointerDragStart,
  pointerDrop,
  press,
  signUp,
  sql,
  storedColumns,
} from "./support/board.mjs";
import { Session, startDriver } from "./support/webdriver.mjs";

let driver;
let session;
let user;

before(async () => {
  driver = await startDriver();
  session = await Session.start(driver);
  user = await signUp(session, "boarder");
  await openBoard(session);
});

after(async () => {
  await session?.end();
  await driver?.stop();
});

const nonEmpty = (columns) => Object.fromEntries(Object.entries(columns).filter(([, titles]) => titles.length));

// What the board shows is what is stored.
async function assertBoardIsStored() {
  assert.deepEqual(nonEmpty(await boardColumns(session)), storedColumns(user.id));
}

async function assertStoredSoon() {
  for (let attempt = 0; ; attempt++) {
    try {
      return await assertBoardIsStored();
    } catch (error) {
      if (attempt > 100) throw error;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
}

// Waits until the column shows the card, as it does while a drag passes over the column.
const waitForCardIn = (column, title) =>
  session.waitFor(
    `return [...document.querySelectorAll("section#" + arguments[0] + " [data-slot=task-title]")].some((t) => t.textContent === arguments[1])`,
    10000,
    column,
    title,
  );

const lastChange = () => sql(`SELECT max(updated_at) FROM tasks WHERE user_id = '${user.id}'`);

test("an empty board offers every column for a first task", async () => {
  for (const column of ["backlog", "this_week", "today", "done"]) {
    const text = await columnText(session, column);
    assert.match(text, /Drop tasks here or type above/);
    assert.doesNotMatch(text, /All Clear|Complete|Task/);
  }
});

test("added tasks show last with their duration, and completing one moves the progress", async () => {
  await addTask(session, "today", "  Buy milk  ");
  await addTask(session, "today", "Call Ann");
  await addTask(session, "backlog", "Plan trip");
  await addTask(session, "backlog", "Pack bags");
  await addTask(session, "this_week", "Book hotel");
  assert.deepEqual((await boardColumns(session)).today, ["Buy milk", "Call Ann"]);
  let today = await columnText(session, "today");
  assert.match(today, /0\/2/);
  assert.match(today, /0% Complete/);
  assert.match(today, /20 Min/);
  assert.match(today, /All Clear/);

  await session.click(Object.values(await session.execute(`return arguments[0].querySelector("button")`, await card(session, "Buy milk")))[0]);
  await session.waitFor(`return document.getElementById("today").innerText.includes("1/2")`);
  today = await columnText(session, "today");
  assert.match(today, /50% Complete/);
  assert.match(today, /Prep/);
  assert.notEqual(sql(`SELECT completed_at FROM tasks WHERE title = 'Buy milk' AND user_id = '${user.id}'`), "");
  assert.equal(sql(`SELECT status FROM tasks WHERE title = 'Buy milk' AND user_id = '${user.id}'`), "today");

  await addTask(session, "done", "Filed taxes");
  assert.match(await columnText(session, "done"), /1 Task this Month[\s\S]*1 Task\b/);
  await addTask(session, "done", "Paid rent");
  assert.match(await columnText(session, "done"), /2 Tasks this Month[\s\S]*2 Tasks/);
  // A press that does not move stays a click: no drag was saved.
  assert.equal(sql(`SELECT count(*) FROM tasks WHERE user_id = '${user.id}' AND position <> 0`), "0");
});

test("a card dragged by pointer onto another column's card lands before it and is saved", async () => {
  await pointerDrag(session, "Call Ann", await card(session, "Plan trip"));
  await session.waitFor(`return document.getElementById("backlog").innerText.includes("Call Ann")`);
  assert.deepEqual((await boardColumns(session)).backlog, ["Call Ann", "Plan trip", "Pack bags"]);
  await assertStoredSoon();
});

test("a card dragged by pointer within its column takes the target's place", async () => {
  await pointerDrag(session, "Call Ann", await card(session, "Pack bags"));
  await session.waitFor(`return document.querySelector("section#backlog [data-task-id] [data-slot=task-title]").textContent === "Plan trip"`);
  assert.deepEqual((await boardColumns(session)).backlog, ["Plan trip", "Pack bags", "Call Ann"]);
  await assertStoredSoon();
});

test("a card picked up by keyboard moves to the next column and is saved on Space", async () => {
  await focusCard(session, "Plan trip");
  await press(session, keys.space, keys.right, keys.space);
  await session.waitFor(`return document.getElementById("this_week").innerText.includes("Plan trip")`);
  assert.deepEqual((await boardColumns(session)).backlog, ["Pack bags", "Call Ann"]);
  await assertStoredSoon();
});

test("leaving the board and coming back shows the saved order", async () => {
  const shown = await boardColumns(session);
  await openBoard(session);
  assert.deepEqual(await boardColumns(session), shown);
  await assertBoardIsStored();
});

test("a drag called off with Escape after crossing columns leaves the board as it was", async () => {
  const start = await boardColumns(session);
  const before = lastChange();
  await focusCard(session, "Pack bags");
  await press(session, keys.space, keys.right);
  await waitForCardIn("this_week", "Pack bags");
  await press(session, keys.escape);
  assert.deepEqual(await boardColumns(session), start);

  await pointerDragStart(session, "Call Ann", await card(session, "Book hotel"));
  await waitForCardIn("this_week", "Call Ann");
  assert.ok(await session.execute(`return !!document.querySelector("[data-slot=floating-task-card]")`));
  await press(session, keys.escape);
  await pointerDrop(session);
  assert.deepEqual(await boardColumns(session), start);
  assert.equal(lastChange(), before, "nothing was saved");
});

test("a save that fails shows the stored board again and loses no task", async () => {
  const start = await boardColumns(session);
  // The sequence counts the refused saves: it keeps its value when the refusal rolls back.
  sql(`CREATE SEQUENCE refused_moves;
       GRANT USAGE ON SEQUENCE refused_moves TO wexo_app;
       CREATE FUNCTION refuse_moves() RETURNS trigger LANGUAGE plpgsql AS $$
         BEGIN PERFORM nextval('refused_moves'); RAISE EXCEPTION 'moves refused'; END $$;
       CREATE TRIGGER refuse_moves BEFORE UPDATE OF position ON tasks FOR EACH ROW EXECUTE FUNCTION refuse_moves();`);
  try {
    await pointerDragStart(session, "Book hotel", await card(session, "Pack bags"));
    await waitForCardIn("backlog", "Book hotel");
    await pointerDrop(session);
    // The failed save says so and brings the stored arrangement back.
    await session.waitFor(`return document.querySelector("[role=alert]")?.textContent === "Failed to save task positions"`);
    await session.waitFor(`return document.getElementById("this_week").innerText.includes("Book hotel")`);
    assert.deepEqual(await boardColumns(session), start);
    assert.equal(sql(`SELECT is_called FROM refused_moves`), "t", "the save was tried");
  } finally {
    sql(`DROP TRIGGER refuse_moves ON tasks; DROP FUNCTION refuse_moves(); DROP SEQUENCE refused_moves;`);
  }
  await assertBoardIsStored();
});

test("All Clear empties its column at once, and the column stays empty after a reload", async () => {
  const before = await boardColumns(session);
  const clear = await session.execute(
    `return [...document.getElementById("done").querySelectorAll("button")].find((b) => b.textContent.trim() === "All Clear")`,
  );
  await session.click(Object.values(clear)[0]);
  await session.waitFor(`return document.getElementById("done").innerText.includes("Drop tasks here or type above")`);
  assert.equal(sql(`SELECT count(*) FROM tasks WHERE user_id = '${user.id}' AND status = 'done' AND NOT is_deleted`), "0");
  await openBoard(session);
  assert.deepEqual(await boardColumns(session), { ...before, done: [] });
  assert.doesNotMatch(await columnText(session, "done"), /this Month|All Clear/);
});

test("long titles, emoji, right-to-left text and markup show as text on one line", async () => {
  const titles = [
    "A very long title ".repeat(20).trim(),
    "Party 🎉 with 👩‍👩‍👧 and ✅",
    "مهمة جديدة للأسبوع",
    `<img src=x onerror="document.title='owned'"> & <b>bold</b>`,
  ];
  // Typed through the bridge: the driver's key input cannot type every character.
  for (const title of titles) {
    const answer = await session.invoke("create_task", {
      token: await session.execute(`return localStorage.getItem("auth_token")`),
      userId: user.id,
      request: { title, status: "backlog" },
    });
    assert.equal(answer.error, undefined);
  }
  await openBoard(session);
  const shown = (await boardColumns(session)).backlog;
  for (const title of titles) assert.ok(shown.includes(title), title);
  const look = await session.execute(`
    const column = document.getElementById("backlog");
    const cards = [...column.querySelectorAll("[data-task-id]")];
    return {
      markup: column.querySelectorAll("[data-task-id] img, [data-task-id] b").length,
      widest: Math.max(...cards.map((c) => c.getBoundingClientRect().width)),
      zone: column.querySelector("[data-drop-zone]").getBoundingClientRect().width,
      lineHeights: cards.map((c) => c.querySelector("[data-slot=task-title]").getBoundingClientRect().height),
      title: document.title,
    };`);
  assert.equal(look.markup, 0);
  assert.ok(look.widest <= look.zone, `cards stay within their column: ${look.widest} > ${look.zone}`);
  assert.ok(Math.max(...look.lineHeights) < 30, `titles keep to one line: ${look.lineHeights}`);
  assert.notEqual(look.title, "owned");
});
