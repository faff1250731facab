// What the page benchmarks share: a display of its own per window, the machine's load, a
// summary of timings, and the CPU of a program's processes.
import { execFileSync, spawn } from "node:child_process";
import { copyFileSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

export const load = () => execFileSync("uptime", { encoding: "utf8" }).trim().replace(/.*load average/, "load average");

export function summary(values, unit = "ms", digits = 0) {
  const sorted = [...values].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  const at = (value) => value.toFixed(digits);
  return { median, text: `median ${at(median)} ${unit} (min ${at(sorted[0])}, max ${at(sorted.at(-1))})` };
}

// A display of its own, so that no window covers or takes the focus of another.
export async function startDisplay({ width, height }) {
  const server = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", `${width}x${height}x24`, "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  const number = await new Promise((done, fail) => {
    server.stdio[3].once("data", (chunk) => done(String(chunk).trim()));
    server.once("exit", () => fail(new Error("Xvfb did not start")));
  });
  return { display: `:${number}`, pid: server.pid, stop: () => server.kill() };
}

const clockTick = 1000 / 100;

function stat(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/stat`, "utf8");
    const fields = text.slice(text.lastIndexOf(")") + 2).split(" ");
    return { name: text.slice(text.indexOf("(") + 1, text.lastIndexOf(")")), ms: (Number(fields[11]) + Number(fields[12])) * clockTick };
  } catch {
    return undefined;
  }
}

function children(pid) {
  try {
    return readFileSync(`/proc/${pid}/task/${pid}/children`, "utf8").trim().split(" ").filter(Boolean);
  } catch {
    return [];
  }
}

// The CPU of every process below `root` (itself included), by process name, in ms from the
// processes' ticks: ended threads included, to 10 ms.
export function cpuTimes(root) {
  const found = new Map();
  for (const { pid, name } of processTree(root)) {
    const process = stat(pid);
    if (process) found.set(name, (found.get(name) ?? 0) + process.ms);
  }
  return found;
}

function processTree(root) {
  const found = [];
  const visit = (pid) => {
    const process = stat(pid);
    if (process) found.push({ pid, name: process.name });
    for (const child of children(pid)) visit(child);
  };
  visit(root);
  return found;
}

// The resident memory of every process below `root`, in MiB by process name.
export function residentMemory(root) {
  const found = new Map();
  for (const { pid, name } of processTree(root)) {
    try {
      const kib = Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))?.[1] ?? 0);
      found.set(name, (found.get(name) ?? 0) + kib / 1024);
    } catch {
      // The process ended meanwhile.
    }
  }
  return found;
}

// Adds the nanoseconds on the CPU of every thread below `root` to `into`, by thread; a thread
// first seen after the `first` reading counts from its start.
function readThreads(root, into, first) {
  for (const { pid, name } of processTree(root)) {
    let threads = [];
    try {
      threads = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    for (const thread of threads) {
      try {
        const run = Number(readFileSync(`/proc/${pid}/task/${thread}/schedstat`, "utf8").split(" ")[0]);
        const seen = into.get(thread);
        into.set(thread, { name, since: seen?.since ?? (first ? run : 0), last: run });
      } catch {
        // The thread ended meanwhile.
      }
    }
  }
}

// The CPU that the processes below `root` spend during `ms`, in ms by process name, to the
// microsecond: every thread is read every `every` ms, so a thread that ends meanwhile loses at
// most its last spell, and one that starts counts from its start.
export async function cpuDuring(root, ms, every = 100) {
  const threads = new Map();
  const until = performance.now() + ms;
  readThreads(root, threads, true);
  while (performance.now() < until) {
    await sleep(Math.min(every, Math.max(0, until - performance.now())));
    readThreads(root, threads, false);
  }
  const found = new Map();
  for (const { name, since, last } of threads.values()) found.set(name, (found.get(name) ?? 0) + (last - since) / 1e6);
  return found;
}

// A floor page in `folder`: the program's document as the session shows it (or the markup the
// `root` script answers), with its stylesheets from `dist` and the floor's script from
// bench/bare_webview.
export async function writeFloorPage(session, { dist, folder, page, script, root = `return document.getElementById("root").outerHTML` }) {
  const shown = await session.execute(`
    return {
      root: (() => { ${root} })(),
      theme: document.documentElement.className,
      sheets: [...document.querySelectorAll("link[rel=stylesheet]")].map((link) => new URL(link.href).pathname),
    };`);
  for (const sheet of shown.sheets) {
    mkdirSync(join(folder, dirname(sheet)), { recursive: true });
    copyFileSync(join(dist, sheet), join(folder, sheet));
  }
  copyFileSync(new URL(`./bare_webview/${script}`, import.meta.url), join(folder, script));
  const links = shown.sheets.map((sheet) => `<link rel="stylesheet" href="${sheet}">`).join("");
  writeFileSync(
    join(folder, page),
    `<!doctype html><html lang="en" class="${shown.theme}"><head><meta charset="UTF-8">${links}</head>` +
      `<body>${shown.root}<script src="/${script}"></script></body></html>`,
  );
}

// Run in the page before sign-in, with the number of cards: stamps in `window.__bench` the submit,
// the cards in the document and laid out, and drawn: the second animation frame after the page's
// last change once the cards are in, so that a layout changed after the first draw counts.
// `settled` is set once a second has passed with no change.
export const gridWatchScript = `
  const [count] = arguments;
  const bench = (window.__bench = {});
  document.addEventListener("submit", () => (bench.start = performance.now()), true);
  let changes = 0;
  const redraw = () => {
    const change = ++changes;
    bench.drawn = undefined;
    bench.settled = false;
    requestAnimationFrame(() => requestAnimationFrame(() => {
      if (change !== changes) return;
      bench.drawn = performance.now();
      setTimeout(() => (bench.settled = change === changes), 1000);
    }));
  };
  new MutationObserver(() => {
    if (bench.built === undefined) {
      if (document.querySelectorAll("[data-note-card]").length < count) return;
      bench.built = performance.now();
      void document.querySelector("[data-note-card]:last-child").offsetTop; // style and layout
      bench.laidOut = performance.now();
    }
    redraw();
  }).observe(document.body, { childList: true, subtree: true, attributes: true, characterData: true });`;
