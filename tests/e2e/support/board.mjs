// Helpers of the task board tests: a signed-in user, the board's view, what it shows, drags by
// pointer and keyboard, and the stored rows.
import { execFileSync } from "node:child_process";

import { showView } from "./notes.mjs";
import { keys } from "./webdriver.mjs";

export { keys } from "./webdriver.mjs";

// Runs a statement on the test database (services.sh exports the PG* variables).
export function sql(statement) {
  return execFileSync("psql", ["-q", "-At", "-v", "ON_ERROR_STOP=1", "-c", statement], { encoding: "utf8" }).trim();
}

// The stored tasks of the user that are not deleted, by status, in position order.
export function storedColumns(userId) {
  const rows = sql(
    `SELECT coalesce(json_object_agg(status, titles), '{}') FROM (SELECT status, json_agg(title ORDER BY position, id DESC) AS titles
     FROM tasks WHERE user_id = '${userId}' AND NOT is_deleted GROUP BY status) s`,
  );
  return JSON.parse(rows);
}

export { signUp } from "./workspace.mjs";

// Shows the board afresh (through another view when it is shown already) and waits for it, with
// the sidebar rail narrow and still, so the board stays where it is measured.
export async function openBoard(session) {
  await showView(session, "Home");
  await showView(session, "Tasks");
  await session.waitFor(`return document.querySelectorAll("section#backlog input[data-column]").length === 1`);
}

// The titles on the board by column, in display order.
export function boardColumns(session) {
  return session.execute(`
    const columns = {};
    for (const id of ["backlog", "this_week", "today", "done"]) {
      columns[id] = [...document.querySelectorAll("section#" + id + " [data-task-id] [data-slot=task-title]")].map((t) => t.textContent);
    }
    return columns;`);
}

// The visible text of one column's box.
export function columnText(session, column) {
  return session.execute(`return document.getElementById(arguments[0]).innerText`, column);
}

export function card(session, title) {
  return session.execute(
    `return [...document.querySelectorAll("[data-task-id]")].find((c) => c.querySelector("[data-slot=task-title]").textContent === arguments[0]) ?? null`,
    title,
  );
}

// Types the title into the column's field and waits for its card: the field empties at once,
// the card shows once the task is stored.
export async function addTask(session, column, title) {
  const cards = `document.querySelectorAll("section#${column} [data-task-id]").length`;
  const before = await session.execute(`return ${cards}`);
  const field = await session.element(`input[data-column=${column}]`);
  await session.call("POST", `/element/${field}/value`, { text: title + keys.enter });
  await session.waitFor(
    `return document.querySelector("input[data-column=${column}]").value === "" && ${cards} === arguments[0] + 1`,
    10000,
    before,
  );
}

// Waits until the page has drawn a few frames, so that it has handled the input sent so far.
export function settled(session) {
  return session.executeAsync(`
    const done = arguments[arguments.length - 1];
    let frames = 4;
    const next = () => (frames-- > 0 ? requestAnimationFrame(next) : setTimeout(done, 50));
    next();`);
}

async function pointer(session, moves) {
  await session.call("POST", "/actions", {
    actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: moves }],
  });
}

const centre = (session, element) =>
  session.execute(
    `const r = arguments[0].getBoundingClientRect(); return { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2) };`,
    element,
  );

// Presses on the card, moves past the activation distance and on in small steps to where the
// target was when the drag began, as a hand would, whatever the cards do meanwhile.
export async function pointerDragStart(session, title, target) {
  const from = await card(session, title);
  await session.execute(`arguments[0].scrollIntoView({ block: "center" })`, from);
  const start = await centre(session, from);
  const end = await centre(session, target);
  const at = (x, y) => ({ type: "pointerMove", origin: "viewport", x, y, duration: 20 });
  const steps = [at(start.x, start.y), { type: "pointerDown", button: 0 }];
  for (let dy = 4; dy <= 20; dy += 4) steps.push(at(start.x, start.y + dy));
  for (let i = 1; i <= 10; i++) {
    steps.push(at(Math.round(start.x + ((end.x - start.x) * i) / 10), Math.round(start.y + 20 + ((end.y - start.y - 20) * i) / 10)));
  }
  await pointer(session, steps);
  await settled(session);
}

export async function pointerDrop(session) {
  await pointer(session, [{ type: "pointerUp", button: 0 }]);
  await session.call("DELETE", "/actions");
  // The floating copy goes once the drop has been handled and drawn.
  await session.waitFor(`return !document.querySelector("[data-slot=floating-task-card]")`);
  await settled(session);
}

export async function pointerDrag(session, title, target) {
  await pointerDragStart(session, title, target);
  await pointerDrop(session);
}

// Presses keys one at a time, letting the board draw between them.
export async function press(session, ...values) {
  for (const value of values) {
    await session.call("POST", "/actions", {
      actions: [{ type: "key", id: "keyboard", actions: [{ type: "keyDown", value }, { type: "keyUp", value }] }],
    });
    await settled(session);
  }
  await session.call("DELETE", "/actions");
}

export async function focusCard(session, title) {
  await session.execute(`arguments[0].focus()`, await card(session, title));
}
