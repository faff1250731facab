// Start-up cost of the application beside a bare WebKitGTK window showing the same built page:
// time from process start to the page's first contentful paint, and the resident memory of the
// process with all its helper processes once the page has painted. Prints both and their ratios,
// then the application's main process alone: its resident memory at start-up and a second after
// a burst of eight sign-ins at once (each hashes with a 19 MiB work area), and how long the burst
// took to be answered.
//
//   bench/startup.sh            (builds, then runs this under the test services and Xvfb)
//   node bench/startup.mjs <wexo-ai> <bare_webview> <dist folder> [runs]
import { spawn } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";
import { resolve } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

import { Session, startDriver } from "../tests/e2e/support/webdriver.mjs";

const [app, bare, pages, runsText = "5"] = process.argv.slice(2);
const runs = Number(runsText);
const settle = 1000; // helper processes finish starting after the first paint
const ticksPerSecond = 100;

const bootTime = Number(/btime (\d+)/.exec(readFileSync("/proc/stat", "utf8"))[1]) * 1000;

function stat(pid) {
  const text = readFileSync(`/proc/${pid}/stat`, "utf8");
  const fields = text.slice(text.lastIndexOf(")") + 2).split(" ");
  return { parent: Number(fields[1]), start: bootTime + (Number(fields[19]) * 1000) / ticksPerSecond };
}

function processes() {
  const all = [];
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      all.push({ pid: Number(name), ...stat(name) });
    } catch {
      // ended meanwhile
    }
  }
  return all;
}

function residentKiB(pid) {
  try {
    return Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))?.[1] ?? 0);
  } catch {
    return 0;
  }
}

// The process and every process below it.
function treeResidentKiB(root) {
  const all = processes();
  let total = 0;
  const open = [root];
  while (open.length) {
    const pid = open.pop();
    total += residentKiB(pid);
    for (const child of all) if (child.parent === pid) open.push(child.pid);
  }
  return total;
}

function childNamed(parent, executable) {
  for (const candidate of processes()) {
    if (candidate.parent !== parent) continue;
    try {
      if (readFileSync(`/proc/${candidate.pid}/cmdline`, "utf8").split("\0")[0] === executable) return candidate.pid;
    } catch {
      // ended meanwhile
    }
  }
  return null;
}

let accounts = 0;

// The main process's resident memory once eight sign-ins made at once have been answered.
async function residentAfterSignIns(session, pid) {
  const name = `bench${process.pid}x${accounts++}`;
  const request = { username: name, email: `${name}@example.com`, password: "bench-password" };
  const registered = await session.invoke("register", { request });
  if (registered.error) throw new Error(`register: ${registered.error}`);
  const { answers, took } = await session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const login = { request: { email: arguments[0], password: arguments[1] } };
     const start = performance.now();
     Promise.all(Array.from({ length: 8 }, () => window.__wexo.invoke("login", login).then(() => "ok", String)))
       .then((answers) => done({ answers, took: performance.now() - start }));`,
    request.email,
    request.password,
  );
  if (answers.some((answer) => answer !== "ok")) throw new Error(`login: ${answers}`);
  await sleep(settle);
  return { resident: residentKiB(pid), took };
}

async function measureApp() {
  const driver = await startDriver();
  try {
    const session = await Session.start(driver, resolve(app));
    const pid = childNamed(driver.pid, resolve(app));
    const paint = await session.waitFor(
      `const paint = performance.getEntriesByName("first-contentful-paint")[0];
       return paint ? performance.timeOrigin + paint.startTime : 0;`,
    );
    await sleep(settle);
    const result = { paint: paint - stat(pid).start, memory: treeResidentKiB(pid), main: residentKiB(pid) };
    const burst = await residentAfterSignIns(session, pid);
    result.mainAfterSignIns = burst.resident;
    result.signInsTook = burst.took;
    await session.end();
    return result;
  } finally {
    await driver.stop();
  }
}

async function measureBare() {
  const child = spawn(bare, [resolve(pages)], { stdio: ["ignore", "pipe", "ignore"] });
  const start = stat(child.pid).start;
  const paint = await new Promise((done) => {
    let text = "";
    child.stdout.on("data", (chunk) => {
      text += chunk;
      const found = /first-paint ([\d.]+)/.exec(text);
      if (found) done(Number(found[1]));
    });
  });
  await sleep(settle);
  const result = { paint: paint - start, memory: treeResidentKiB(child.pid) };
  child.kill();
  await new Promise((done) => child.once("exit", done));
  return result;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const appRuns = [];
const bareRuns = [];
for (let i = 0; i < runs; i++) {
  bareRuns.push(await measureBare());
  appRuns.push(await measureApp());
}
const summary = (measured) => ({
  paint: median(measured.map((m) => m.paint)),
  memory: median(measured.map((m) => m.memory)),
});
const appSummary = summary(appRuns);
const bareSummary = summary(bareRuns);
console.log(`runs: ${runs} (medians)`);
console.log(`first paint   wexo-ai ${appSummary.paint.toFixed(0)} ms   bare ${bareSummary.paint.toFixed(0)} ms   ratio ${(appSummary.paint / bareSummary.paint).toFixed(2)}`);
const mainAtStart = median(appRuns.map((m) => m.main));
const mainAfter = median(appRuns.map((m) => m.mainAfterSignIns));
const signInsTook = median(appRuns.map((m) => m.signInsTook));
console.log(`main process  at start-up ${(mainAtStart / 1024).toFixed(1)} MiB   after 8 sign-ins at once ${(mainAfter / 1024).toFixed(1)} MiB (answered in ${signInsTook.toFixed(0)} ms)`);
console.log(`resident mem  wexo-ai ${(appSummary.memory / 1024).toFixed(1)} MiB   bare ${(bareSummary.memory / 1024).toFixed(1)} MiB   ratio ${(appSummary.memory / bareSummary.memory).toFixed(2)}`);
