// The notes grid in the real program beside its floor, for each number of notes:
//   - sign-in to the grid: from the sign-in form's submit to the cards in the document, laid
//     out, and drawn (the second animation frame after the page's last change). The floor is a
//     bare WebKitGTK window with a page of the program's grid markup, cards included, and the
//     same stylesheet (bare_webview/grid_floor.js): timed from the start of its load, and for the
//     same cards put into the ready page in one go;
//   - idle on the grid: CPU per second of every process of the program (UI, page and network
//     processes) over quiet spells, beside the bare window showing the same cards, both started
//     afresh.
// Runs alternate between the two, pair by pair. Each window has a display of its own.
//
//   tests/support/services.sh taskset -c 2-5 node bench/grid.mjs build/src/wexo-ai \
//     build/bench/bare_webview build/frontend/dist [runs] [note counts, e.g. 500,5000] [idle seconds]
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

import { sql } from "../tests/e2e/support/board.mjs";
import { leaveRail } from "../tests/e2e/support/rail.mjs";
import { signUp } from "../tests/e2e/support/workspace.mjs";
import { Session, startDriver } from "../tests/e2e/support/webdriver.mjs";
import { cpuDuring, gridWatchScript, load, residentMemory, startDisplay, summary, writeFloorPage } from "./page-bench.mjs";

const [program, bare, dist] = process.argv.slice(2, 5).map((path) => resolve(path));
const runs = Number(process.argv[5] ?? 5);
const counts = (process.argv[6] ?? "500,5000").split(",").map(Number);
const idleSeconds = Number(process.argv[7] ?? 20);
const windowSize = { width: 1440, height: 960 };
const password = "pw-s3cr3t-long-enough";

// Notes of every kind a card shows: with and without content (short and long), colour and tags
// (none, one, two, five), favourites, and a date of the last change each hour further back.
function insertNotes(userId, count) {
  sql(`INSERT INTO notes (user_id, title, content, tags, color, is_favorite, created_at, updated_at)
       SELECT '${userId}', 'Note ' || i,
         CASE WHEN i % 7 = 0 THEN NULL ELSE 'Line one of note ' || i || E'\\nLine two ' || repeat('and more words ', i % 20) END,
         CASE i % 4 WHEN 0 THEN NULL WHEN 1 THEN ARRAY['bench'] WHEN 2 THEN ARRAY['bench', 'notes']
           ELSE ARRAY['bench', 'notes', 'grid', 'cards', 'idle'] END,
         (ARRAY[NULL, '#FFFFFF', '#E0F2FE', '#FCA5A5', '#BBF7D0'])[i % 5 + 1], i % 6 = 0,
         now() - make_interval(hours => i), now() - make_interval(hours => i) + interval '1 minute'
       FROM generate_series(1, ${count}) i`);
}

const quiet = (session) =>
  session.executeAsync(`const done = arguments[0]; let frames = 4;
    const next = () => (frames-- > 0 ? requestAnimationFrame(next) : setTimeout(done, 300)); next();`);

// From the sign-in page afresh to the drawn grid.
async function signIn(session, email, count) {
  await session.execute(`localStorage.removeItem("auth_token"); localStorage.removeItem("user");`);
  await session.call("POST", "/refresh", {});
  await session.waitFor(
    `return document.querySelector("#email") && !document.querySelector("#email").disabled && document.readyState === "complete"`,
    30000,
  );
  await quiet(session);
  await session.execute(gridWatchScript, count);
  await session.type(await session.element("#email"), email);
  await session.type(await session.element("#password"), password);
  await session.click(await session.elementWithText("Sign In", "button"));
  return session.waitFor(
    `const { start, built, laidOut, drawn, settled } = window.__bench;
     return settled ? { built: built - start, laidOut: laidOut - start, drawn: drawn - start } : 0`,
    120000,
  );
}

// The floor's page loaded afresh, then its cards put back into it.
async function showFloor(session, count) {
  await session.call("POST", "/refresh", {});
  const load = await session.executeAsync(`window.__loaded.then(arguments[0])`);
  const shown = await session.execute(`return document.querySelectorAll("[data-note-card]").length`);
  if (shown !== count) throw new Error(`the floor shows ${shown} cards`);
  await quiet(session);
  return { load, insert: await session.executeAsync(`window.__insertCards().then(arguments[0])`) };
}

// CPU of the program's processes and of its display server over a quiet spell, in ms per second.
async function idle(driver, display) {
  const [program, server] = await Promise.all([cpuDuring(driver.pid, idleSeconds * 1000), cpuDuring(display.pid, idleSeconds * 1000)]);
  const perSecond = {};
  for (const [name, ms] of program) if (name !== "WebKitWebDriver") perSecond[name] = ms / idleSeconds;
  perSecond.total = Object.values(perSecond).reduce((sum, value) => sum + value, 0);
  perSecond.display = (server.get("Xvfb") ?? 0) / idleSeconds;
  return { perSecond, memory: residentMemory(driver.pid) };
}

async function measure(count) {
  const folder = mkdtempSync(join(tmpdir(), "wexo-grid-floor-"));
  const displays = [await startDisplay(windowSize), await startDisplay(windowSize)];
  const appDriver = await startDriver({ DISPLAY: displays[0].display });
  const floorDriver = await startDriver({ DISPLAY: displays[1].display });
  let app;
  let floor;
  try {
    app = await Session.start(appDriver, program);
    await app.setRect(windowSize);
    const user = await signUp(app, "grid");
    insertNotes(user.id, count);
    // The first sign-in warms the caches and gives the floor its markup.
    await signIn(app, user.email, count);
    await leaveRail(app);
    await writeFloorPage(app, { dist, folder, page: "grid.html", script: "grid_floor.js" });
    floor = await Session.start(floorDriver, bare, [folder, "grid.html"]);
    await floor.setRect(windowSize);

    const signIns = { app: [], load: [], insert: [] };
    for (let run = 0; run < runs; run++) {
      signIns.app.push(await signIn(app, user.email, count));
      const { load, insert } = await showFloor(floor, count);
      signIns.load.push(load);
      signIns.insert.push(insert);
    }

    // Idle in windows started afresh, as after one sign-in, so that neither carries the memory of
    // the loads before: the program shows the grid of the stored session, the bare window its page.
    await app.end();
    await floor.end();
    app = await Session.start(appDriver, program);
    await app.setRect(windowSize);
    await app.waitFor(`return document.querySelectorAll("[data-note-card]").length === ${count}`, 120000);
    floor = await Session.start(floorDriver, bare, [folder, "grid.html"]);
    await floor.setRect(windowSize);
    await floor.executeAsync(`window.__loaded.then(arguments[0])`);
    for (const session of [app, floor]) await leaveRail(session).catch(() => {});
    await sleep(10000);
    const idles = { app: [], floor: [] };
    for (let run = 0; run < runs; run++) {
      idles.app.push(await idle(appDriver, displays[0]));
      idles.floor.push(await idle(floorDriver, displays[1]));
    }
    report(count, signIns, idles);
  } finally {
    await floor?.end();
    await app?.end();
    await floorDriver.stop();
    await appDriver.stop();
    for (const display of displays) display.stop();
    rmSync(folder, { recursive: true, force: true });
  }
}

function report(count, signIns, idles) {
  console.log(`\n${count} notes, ${runs} pairs, window ${windowSize.width}×${windowSize.height}`);
  for (const key of ["built", "laidOut", "drawn"]) {
    const [a, b, c] = ["app", "load", "insert"].map((side) => summary(signIns[side].map((run) => run[key])));
    console.log(`sign-in to grid, cards ${key}: wexo-ai ${a.text}`);
    console.log(`  floor page loaded: ${b.text}; ratio ${(a.median / b.median).toFixed(2)}`);
    console.log(`  floor cards put into the ready page: ${c.text}; ratio ${(a.median / c.median).toFixed(2)}`);
  }
  const drawn = summary(signIns.app.map((run) => run.drawn));
  console.log(`sign-in to grid drawn per note: ${(drawn.median / count).toFixed(3)} ms`);
  const a = summary(idles.app.map((run) => run.perSecond.total), "ms/s", 2);
  const b = summary(idles.floor.map((run) => run.perSecond.total), "ms/s", 2);
  console.log(`idle on the grid, all processes: wexo-ai ${a.text}; floor ${b.text}; ratio ${(a.median / b.median).toFixed(2)}`);
  for (const [side, runsOf] of Object.entries(idles)) {
    const names = [...new Set(runsOf.flatMap((run) => Object.keys(run.perSecond)))].filter((name) => name !== "total");
    const parts = names.map((name) => `${name} ${summary(runsOf.map((run) => run.perSecond[name] ?? 0), "ms/s", 2).text}`);
    console.log(`  ${side}: ${parts.join("; ")}`);
    const memory = [...runsOf.at(-1).memory].filter(([name]) => name !== "WebKitWebDriver");
    console.log(`  ${side} resident memory at the end: ${memory.map(([name, mib]) => `${name} ${mib.toFixed(0)} MiB`).join("; ")}`);
  }
}

console.log(`before: ${load()}`);
for (const count of counts) await measure(count);
console.log(`after: ${load()}`);
