// The main window's screens beside a bare WebKitGTK window showing the same built page:
//   - start to the sign-in page being interactive (the bare window: start to its first paint of
//     the same page, served over loopback HTTP, where it shows the sign-in page too);
//   - sign-in to the notes grid with 500 notes in the document, laid out, and drawn (the second
//     animation frame after the page's last change; under Xvfb the first frame after an idle spell can take seconds);
//   - the compressed asset table and the main page's scripts (plain and compressed).
//
//   bench/screens.sh [runs]
//   node bench/screens.mjs <wexo-ai> <bare_webview> <dist folder> <embedded_assets.cpp> [runs]
import { spawn } from "node:child_process";
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, resolve } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

import { Session, startDriver } from "../tests/e2e/support/webdriver.mjs";
import { gridWatchScript } from "./page-bench.mjs";

const [app, bare, dist, table, runsText = "3"] = process.argv.slice(2);
const runs = Number(runsText);
const noteCount = 500;
const password = "bench password";

const bootTime = Number(/btime (\d+)/.exec(readFileSync("/proc/stat", "utf8"))[1]) * 1000;
const ticksPerSecond = 100;

function startMoment(pid) {
  const text = readFileSync(`/proc/${pid}/stat`, "utf8");
  const fields = text.slice(text.lastIndexOf(")") + 2).split(" ");
  return bootTime + (Number(fields[19]) * 1000) / ticksPerSecond;
}

function childNamed(parent, executable) {
  const children = readFileSync(`/proc/${parent}/task/${parent}/children`, "utf8").trim().split(" ");
  return Number(children.find((pid) => readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0")[0] === executable));
}

const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".png": "image/png" };

function serveDist() {
  const server = createServer((req, res) => {
    const path = new URL(req.url, "http://bench").pathname;
    try {
      const body = readFileSync(join(dist, path === "/" ? "index.html" : path));
      res.writeHead(200, { "content-type": types[extname(path)] ?? "application/octet-stream" }).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((done) => server.listen(0, "127.0.0.1", () => done(server)));
}

async function measureBare(address) {
  const child = spawn(bare, [address], { stdio: ["ignore", "pipe", "ignore"] });
  const start = startMoment(child.pid);
  const paint = await Promise.race([
    new Promise((done) => {
      let text = "";
      child.stdout.on("data", (chunk) => {
        text += chunk;
        const found = /first-paint ([\d.]+)/.exec(text);
        if (found) done(Number(found[1]));
      });
    }),
    sleep(15000, NaN),
  ]);
  child.kill();
  await new Promise((done) => child.once("exit", done));
  return paint - start;
}

// The moment, in the page's clock, when the script first answers true.
async function momentWhen(session, condition, timeout = 60000) {
  return session.waitFor(`return (${condition}) ? performance.timeOrigin + performance.now() : 0`, timeout);
}

async function measureApp() {
  const driver = await startDriver();
  try {
    const session = await Session.start(driver, resolve(app));
    const start = startMoment(childNamed(driver.pid, resolve(app)));
    const interactive = await momentWhen(
      session,
      `document.querySelector("#email") && !document.querySelector("#email").disabled && document.readyState === "complete"`,
    );

    const name = `bench${Date.now()}`;
    const registered = await session.invoke("register", {
      request: { username: name, email: `${name}@example.org`, password },
    });
    const { token, user } = registered.value;
    await session.executeAsync(
      `const [token, userId, count, done] = arguments;
       const make = (i) => window.__wexo.invoke("create_note", { token, userId,
         request: { title: "Note " + i, content: "Line one of note " + i + "\\nLine two", color: "#E0F2FE",
                    tags: ["bench", "notes", "grid"] } });
       (async () => { for (let i = 0; i < count; i += 25)
         await Promise.all(Array.from({ length: Math.min(25, count - i) }, (_, k) => make(i + k))); })().then(done, done);`,
      token,
      user.id,
      noteCount,
    );

    await session.execute(gridWatchScript, noteCount);
    const field = async (css, text) =>
      session.call("POST", `/element/${await session.element(css)}/value`, { text });
    await field("#email", name);
    await field("#password", password);
    await session.click(await session.element('button[type="submit"]'));
    const grid = await session.waitFor(
      `const { start, built, laidOut, drawn, settled } = window.__bench;
       return settled ? { built: built - start, laidOut: laidOut - start, drawn: drawn - start } : 0`,
      60000,
    );
    await session.end();
    return { interactive: interactive - start, ...grid };
  } finally {
    await driver.stop();
  }
}

// Compressed sizes as the program embeds them: the bytes of each stored array in the table.
function assetSizes() {
  const source = readFileSync(table, "utf8");
  const stored = new Map();
  for (const [, index, bytes] of source.matchAll(/kStored(\d+)\[\] = \{([^}]*)\}/g)) {
    stored.set(`kStored${index}`, bytes.split(",").filter((byte) => byte.trim()).length);
  }
  const assets = [...source.matchAll(/\{"([^"]+)", (\d+), (kStored\d+)\}/g)].map(([, path, plain, name]) => ({
    path,
    plain: Number(plain),
    compressed: stored.get(name),
  }));
  const page = readFileSync(join(dist, "index.html"), "utf8");
  const scripts = new Set([...page.matchAll(/(?:src|href)="([^"]+\.js)"/g)].map(([, path]) => path));
  const sum = (list, key) => list.reduce((total, asset) => total + asset[key], 0);
  const main = assets.filter((asset) => scripts.has(asset.path));
  return {
    table: { plain: sum(assets, "plain"), compressed: sum(assets, "compressed"), files: assets.length },
    scripts: { plain: sum(main, "plain"), compressed: sum(main, "compressed"), files: main.length },
  };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;

const server = await serveDist();
const address = `http://127.0.0.1:${server.address().port}/index.html`;
const bareRuns = [];
const appRuns = [];
for (let i = 0; i < runs; i++) {
  bareRuns.push(await measureBare(address));
  appRuns.push(await measureApp());
}
server.close();

const sizes = assetSizes();
console.log(`runs: ${runs} (medians)`);
console.log(
  `start to sign-in interactive  wexo-ai ${median(appRuns.map((r) => r.interactive)).toFixed(0)} ms   bare first paint ${median(bareRuns).toFixed(0)} ms`,
);
console.log(
  `sign-in to grid of ${noteCount} notes  in the document ${median(appRuns.map((r) => r.built)).toFixed(0)} ms   laid out ${median(appRuns.map((r) => r.laidOut)).toFixed(0)} ms   drawn (second frame) ${median(appRuns.map((r) => r.drawn)).toFixed(0)} ms`,
);
console.log(`asset table  ${sizes.table.files} files  ${kib(sizes.table.plain)} plain  ${kib(sizes.table.compressed)} compressed`);
console.log(`main page scripts  ${sizes.scripts.files} files  ${kib(sizes.scripts.plain)} plain  ${kib(sizes.scripts.compressed)} compressed`);
