// The task board with 500 tasks in the real program: the time from choosing the view to the
// drawn board, and for drags from one column to the next by pointer and by keyboard, the time
// from the drop to the board drawn with the card in its new column and to the last stored
// position. Beside the program, a bare WebKitGTK window shows the same markup with the same
// stylesheet, captured from the program's board, and moves the card with a few lines of script
// (bare_webview/board_floor.js): the floor. Drops alternate between the two, pair by pair; each
// is timed, and the CPU its page processes spend on it is counted.
//
//   tests/support/services.sh xvfb-run -a -s "-screen 0 1440x960x24" node bench/board.mjs \
//     build/src/wexo-ai build/bench/bare_webview build/frontend/dist [runs]
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

import { focusCard, keys, openBoard, pointerDragStart, pointerDrop, press, settled, signUp, sql } from "../tests/e2e/support/board.mjs";
import { Session, startDriver } from "../tests/e2e/support/webdriver.mjs";
import { cpuTimes, load, startDisplay, summary, writeFloorPage } from "./page-bench.mjs";

const [program, bare, dist] = process.argv.slice(2, 5).map((path) => resolve(path));
const runs = Number(process.argv[5] ?? 7);
const taskCount = 500;
const columns = ["backlog", "this_week", "today", "done"];
const windowSize = { width: 1440, height: 960 };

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

// Once the drop's input arrives (the pointer's release or the key): the time until the card
// shows in the target column with no floating copy left, and the wall-clock time of the drop.
const dropWatchScript = `
  const [title, column, type] = arguments;
  window.__drop = new Promise((resolve) => {
    addEventListener(type, () => {
      const [dropped, wall] = [performance.now(), Date.now()];
      const check = () => {
        const moved = [...document.getElementById(column).querySelectorAll("[data-slot=task-title]")].some((t) => t.textContent === title);
        if (moved && !document.querySelector("[data-slot=floating-task-card]")) {
          requestAnimationFrame(() => resolve({ drawn: performance.now() - dropped, wall }));
        } else requestAnimationFrame(check);
      };
      check();
    }, { once: true, capture: true });
  });`;

// CPU time in ms of the page processes (WebKitWebProcess) started under a driver: what the page
// spends on script, style, layout and paint, whatever the machine's load makes it wait.
const pageCpu = (driver) => cpuTimes(driver.pid).get("WebKitWebProces") ?? 0;

const firstTitle = (session, column) =>
  session.execute(`return document.querySelector("section#" + arguments[0] + " [data-slot=task-title]").textContent`, column);

// One pointer drag of the first card of one column onto the first card of the other.
async function pointerDropTime(session, driver, [from, to]) {
  const title = await firstTitle(session, columns[from]);
  const target = await session.execute(`return document.querySelector("section#" + arguments[0] + " [data-task-id]")`, columns[to]);
  await pointerDragStart(session, title, target);
  await session.execute(dropWatchScript, title, columns[to], "pointerup");
  const cpu = pageCpu(driver);
  await pointerDrop(session);
  const drop = await session.executeAsync(`window.__drop.then(arguments[arguments.length - 1])`);
  return { ...drop, cpu: pageCpu(driver) - cpu };
}

// The first card of one column picked up with Space, moved to the next column with the right
// arrow and put down.
async function keyboardDropTime(session, driver, from) {
  const to = from + 1;
  const title = await firstTitle(session, columns[from]);
  await focusCard(session, title);
  await press(session, keys.space, keys.right);
  await session.waitFor(
    `return [...document.querySelectorAll("section#" + arguments[0] + " [data-slot=task-title]")].some((t) => t.textContent === arguments[1])`,
    10000,
    columns[to],
    title,
  );
  await session.execute(dropWatchScript, title, columns[to], "keydown");
  const cpu = pageCpu(driver);
  await press(session, keys.space);
  const drop = await session.executeAsync(`window.__drop.then(arguments[arguments.length - 1])`);
  await session.waitFor(`return !document.querySelector("[data-slot=floating-task-card]")`);
  await settled(session);
  return { ...drop, cpu: pageCpu(driver) - cpu };
}

// Waits until every position is stored by a statement after the drop; answers the time of the
// last one from the drop, on the same clock as the page.
async function storedTime(userId, wall) {
  for (let attempt = 0; ; attempt++) {
    const last = Number(sql(`SELECT extract(epoch FROM max(updated_at)) * 1000 FROM tasks WHERE user_id = '${userId}'`));
    const changed = Number(sql(`SELECT count(*) FROM tasks WHERE user_id = '${userId}' AND updated_at >= to_timestamp(${wall / 1000})`));
    if (changed === taskCount) return last - wall;
    if (attempt > 200) throw new Error(`only ${changed} positions stored`);
    await new Promise((done) => setTimeout(done, 50));
  }
}

const folder = mkdtempSync(join(tmpdir(), "wexo-board-floor-"));
const floorDisplay = await startDisplay(windowSize);
const appDriver = await startDriver();
const app = await Session.start(appDriver, program);
let bareDriver;
let floor;
try {
  console.log(`before: ${load()}`);
  await app.setRect(windowSize);
  const user = await signUp(app, "bench");
  sql(`INSERT INTO tasks (user_id, title, status, duration_minutes, position)
       SELECT '${user.id}', 'Task ' || i, (ARRAY['backlog', 'this_week', 'today', 'done'])[i % 4 + 1], 20, i / 4
       FROM generate_series(0, ${taskCount - 1}) i`);

  const draws = [];
  for (let run = 0; run < runs; run++) {
    await app.execute(`[...document.querySelectorAll("a")].find((a) => a.textContent.trim() === "Home").click()`);
    await settled(app);
    draws.push(await app.executeAsync(drawScript, taskCount));
  }
  await openBoard(app);

  await writeFloorPage(app, { dist, folder, page: "board.html", script: "board_floor.js" });
  bareDriver = await startDriver({ DISPLAY: floorDisplay.display });
  floor = await Session.start(bareDriver, bare, [folder, "board.html"]);
  await floor.setRect(windowSize);
  await floor.waitFor(`return document.querySelectorAll("[data-task-id]").length === ${taskCount}`);

  const drops = { appPointer: [], floorPointer: [], appKeyboard: [], floorKeyboard: [] };
  const saved = [];
  for (let run = 0; run < runs; run++) {
    // Alternately the first card of Backlog onto the first of This Week, and back.
    const way = run % 2 === 0 ? [0, 1] : [1, 0];
    const pointerDrop = await pointerDropTime(app, appDriver, way);
    drops.appPointer.push(pointerDrop);
    saved.push(await storedTime(user.id, pointerDrop.wall));
    drops.floorPointer.push(await pointerDropTime(floor, bareDriver, way));
    // Backlog to This Week, This Week to Today, Today to Done, and again.
    const keyDrop = await keyboardDropTime(app, appDriver, run % 3);
    drops.appKeyboard.push(keyDrop);
    await storedTime(user.id, keyDrop.wall);
    drops.floorKeyboard.push(await keyboardDropTime(floor, bareDriver, run % 3));
  }

  console.log(`${taskCount} tasks, ${runs} runs each, window ${windowSize.width}×${windowSize.height}`);
  console.log(`view chosen to board drawn: ${summary(draws).text}`);
  for (const [name, ours, base] of [
    ["pointer drop", drops.appPointer, drops.floorPointer],
    ["keyboard drop", drops.appKeyboard, drops.floorKeyboard],
  ]) {
    for (const [what, key] of [["to card drawn in its new column", "drawn"], ["page processes' CPU", "cpu"]]) {
      const [a, b] = [summary(ours.map((drop) => drop[key])), summary(base.map((drop) => drop[key]))];
      console.log(`${name} ${what}: wexo-ai ${a.text}; floor ${b.text}; ratio ${(a.median / b.median).toFixed(2)}`);
    }
  }
  console.log(`pointer drop to the last of ${taskCount} positions stored: ${summary(saved).text}`);
  console.log(`after: ${load()}`);
} finally {
  await floor?.end();
  await bareDriver?.stop();
  await app.end();
  await appDriver.stop();
  floorDisplay.stop();
  rmSync(folder, { recursive: true, force: true });
}
