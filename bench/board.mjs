// The task board with 500 tasks in the real program: the time from choosing the view to the
// drawn board, and for drags by pointer from one column to the next, the time from the drop to
// the board drawn with the card in its new column and to the last stored position.
//
//   tests/support/services.sh xvfb-run -a node bench/board.mjs build/src/wexo-ai [runs]
import { resolve } from "node:path";

import { openBoard, pointerDragStart, pointerDrop, settled, signUp, sql } from "../tests/e2e/support/board.mjs";
import { Session, startDriver } from "../tests/e2e/support/webdriver.mjs";

const program = resolve(process.argv[2] ?? "build/src/wexo-ai");
const runs = Number(process.argv[3] ?? 5);
const taskCount = 500;
const columns = ["backlog", "this_week", "today", "done"];

function summary(name, values) {
  const sorted = [...values].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  console.log(`${name}: median ${median.toFixed(0)} ms, min ${sorted[0].toFixed(0)} ms, max ${sorted.at(-1).toFixed(0)} ms`);
}

// Records in the page when the board last changed and when it shows the expected cards.
const drawScript = `
  const done = arguments[arguments.length - 1];
  const [expected, clicked] = [arguments[0], performance.now()];
  const check = () => {
    if (document.querySelectorAll("[data-task-id]").length === expected) {
      requestAnimationFrame(() => setTimeout(() => done(performance.now() - clicked)));
    } else requestAnimationFrame(check);
  };
  [...document.querySelectorAll("a")].find((a) => a.textContent.trim() === "Tasks").click();
  check();`;

// Once the pointer is released: the time until the card shows in the target column with no
// floating copy left, and the wall-clock time of the release.
const dropWatchScript = `
  const [title, column] = arguments;
  window.__drop = new Promise((resolve) => {
    addEventListener("pointerup", () => {
      const [released, wall] = [performance.now(), Date.now()];
      const check = () => {
        const moved = [...document.getElementById(column).querySelectorAll("[data-slot=task-title]")].some((t) => t.textContent === title);
        if (moved && !document.querySelector("[data-slot=floating-task-card]")) {
          requestAnimationFrame(() => resolve({ drawn: performance.now() - released, wall }));
        } else requestAnimationFrame(check);
      };
      check();
    }, { once: true, capture: true });
  });`;

const driver = await startDriver();
const session = await Session.start(driver, program);
try {
  const user = await signUp(session, "bench");
  sql(`INSERT INTO tasks (user_id, title, status, duration_minutes, position)
       SELECT '${user.id}', 'Task ' || i, (ARRAY['backlog', 'this_week', 'today', 'done'])[i % 4 + 1], 20, i / 4
       FROM generate_series(0, ${taskCount - 1}) i`);

  const draws = [];
  for (let run = 0; run < runs; run++) {
    await session.execute(`[...document.querySelectorAll("a")].find((a) => a.textContent.trim() === "Home").click()`);
    await settled(session);
    draws.push(await session.executeAsync(drawScript, taskCount));
  }
  await openBoard(session);

  const drawn = [];
  const saved = [];
  for (let run = 0; run < runs; run++) {
    // Alternately the first card of Backlog onto the first of This Week, and back.
    const [from, to] = run % 2 === 0 ? [0, 1] : [1, 0];
    const title = await session.execute(
      `return document.querySelector("section#" + arguments[0] + " [data-slot=task-title]").textContent`,
      columns[from],
    );
    const target = await session.execute(`return document.querySelector("section#" + arguments[0] + " [data-task-id]")`, columns[to]);
    await pointerDragStart(session, title, target);
    await session.execute(dropWatchScript, title, columns[to]);
    await pointerDrop(session);
    const drop = await session.executeAsync(`window.__drop.then(arguments[arguments.length - 1])`);
    drawn.push(drop.drawn);
    // Each stored position carries the time of its statement on the same clock as the page.
    for (let attempt = 0; ; attempt++) {
      const last = Number(sql(`SELECT extract(epoch FROM max(updated_at)) * 1000 FROM tasks WHERE user_id = '${user.id}'`));
      const changed = Number(sql(`SELECT count(*) FROM tasks WHERE user_id = '${user.id}' AND updated_at >= to_timestamp(${drop.wall / 1000})`));
      if (changed === taskCount) {
        saved.push(last - drop.wall);
        break;
      }
      if (attempt > 200) throw new Error(`only ${changed} positions stored`);
      await new Promise((done) => setTimeout(done, 50));
    }
  }
  console.log(`${taskCount} tasks, ${runs} runs`);
  summary("view chosen to board drawn", draws);
  summary("drop to card drawn in its new column", drawn);
  summary(`drop to the last of ${taskCount} positions stored`, saved);
} finally {
  await session.end();
  await driver.stop();
}
