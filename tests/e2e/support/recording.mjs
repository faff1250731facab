// Helpers of the recording tests: sound played into the test's PulseAudio sinks, the decoded
// recordings, a signed-in user, the pop-up and its dialogs.
import { execFile, execFileSync, spawn } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";

import popupWindow from "../../../frontend/src/recording-popup-window.json" with { type: "json" };
import { promptText } from "./notes.mjs";

const run = promisify(execFile);

const toneHz = 660;
const decodeRate = 16000;

// A 660 Hz tone of the given length, and a spoken sentence, as 48 kHz WAV files.
export async function makeSounds(folder, toneSeconds = 3) {
  const tone = join(folder, "tone.wav");
  const speech = join(folder, "speech.wav");
  const spoken = join(folder, "spoken.wav");
  await run("sox", ["-n", "-r", "48000", "-c", "1", tone, "synth", String(toneSeconds), "sine", String(toneHz), "vol", "0.5"]);
  await run("espeak-ng", ["-w", spoken, "Testing the recorder, one two three, the quick brown fox."]);
  await run("sox", [spoken, "-r", "48000", speech]);
  return { tone, speech };
}

// Readers asking for low latency, so that the null sinks deliver their sound at once.
export function keepMonitorsLive() {
  const readers = ["speaker.monitor", "micfeed.monitor"].map((device) =>
    spawn("parec", ["-d", device, "--latency-msec=20"], { stdio: ["ignore", "ignore", "ignore"] }),
  );
  return () => readers.forEach((reader) => reader.kill());
}

// Plays the file into the device (the default sink when none) and resolves once it has played.
export const play = (file, device) => run("paplay", device ? [`--device=${device}`, file] : [file]);

// Plays the file over and over until stopped.
export function playLooped(file, device) {
  let playing = true;
  const done = (async () => {
    while (playing) await play(file, device);
  })();
  return async () => {
    playing = false;
    await done;
  };
}

// The MP3's length and its samples as mono 16 kHz.
export async function decodeMp3(bytes, folder, name = "upload.mp3") {
  const file = join(folder, name);
  writeFileSync(file, bytes);
  const { stdout: seconds } = await run("soxi", ["-D", file]);
  const { stdout: type } = await run("soxi", ["-t", file]);
  const raw = join(folder, `${name}.raw`);
  await run("sox", [file, "-t", "raw", "-r", String(decodeRate), "-c", "1", "-e", "signed", "-b", "16", raw]);
  const data = readFileSync(raw);
  const samples = new Float32Array(data.length / 2);
  for (let i = 0; i < samples.length; i++) samples[i] = data.readInt16LE(i * 2) / 32768;
  return { type: type.trim(), seconds: Number(seconds), samples };
}

// Mean power of the tone and of everything else, over blocks of 0.1 s (Goertzel per block).
export function powerSplit(samples) {
  const size = decodeRate / 10;
  const coefficient = 2 * Math.cos((2 * Math.PI * toneHz) / decodeRate);
  let tone = 0;
  let total = 0;
  let blocks = 0;
  for (let start = 0; start + size <= samples.length; start += size, blocks++) {
    let s1 = 0;
    let s2 = 0;
    let energy = 0;
    for (let i = start; i < start + size; i++) {
      const s0 = samples[i] + coefficient * s1 - s2;
      s2 = s1;
      s1 = s0;
      energy += samples[i] * samples[i];
    }
    const magnitude = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    const blockTone = Math.min(energy, (2 * magnitude) / size);
    tone += blockTone;
    total += energy;
  }
  const n = Math.max(1, blocks * size);
  return { tone: tone / n, other: (total - tone) / n };
}

export async function openPopup(session) {
  const { error } = await session.invoke("plugin:webview.create_window", {
    options: { label: popupWindow.label, ...popupWindow.options },
  });
  if (error) throw new Error(error);
  return switchToPopup(session);
}

// Asks the pop-up's X window to close, as a window manager's close button, Alt+F4 or a taskbar
// does: WM_DELETE_WINDOW sent to the toplevel found by its title.
export async function closeByWindowManager() {
  const { stdout } = await run("xwininfo", ["-name", popupWindow.options.title]);
  const id = /Window id: (0x[0-9a-f]+)/.exec(stdout)?.[1];
  if (!id) throw new Error(`no window is titled ${popupWindow.options.title}`);
  await run("python3", [join(dirname(fileURLToPath(import.meta.url)), "wm-close.py"), id]);
}

// Switches to the open pop-up once RECORD is enabled, that is once it has looked for a running
// recording.
export async function switchToPopup(session) {
  const handle = await session.switchToLabel(popupWindow.label);
  await session.waitFor(`return [...document.querySelectorAll("button")].some((b) => b.textContent === "RECORD" && !b.disabled)`);
  return handle;
}

// The pop-up's button with the face text or tooltip.
export async function button(session, name) {
  return session.waitFor(
    `return [...document.querySelectorAll("button")].find((b) => b.title === arguments[0] || b.textContent === arguments[0]) || null`,
    10000,
    name,
  );
}

export const recordDisabled = (session) =>
  session.execute(`return [...document.querySelectorAll("button")].find((b) => b.textContent === "RECORD").disabled`);

// Whether RECORD is offered again within a moment: the page renders it after the alert that held
// it was answered.
export const recordOfferedAgain = (session) =>
  session
    .waitFor(`return [...document.querySelectorAll("button")].find((b) => b.textContent === "RECORD")?.disabled === false`, 5000)
    .then(() => true, () => false);

export async function press(session, name) {
  const found = await button(session, name);
  await session.click(Object.values(found)[0]);
}

export async function shown(session, name) {
  return session.execute(
    `return [...document.querySelectorAll("button")].some((b) => b.title === arguments[0] || b.textContent === arguments[0])`,
    name,
  );
}

export const clockText = (session) =>
  session.execute(`return document.querySelector("[data-testid=recording-clock]").textContent`);

// The text of the open dialog, waiting for one to open; a failed pipeline can take a while.
export const alertText = (session, timeout = 20000) => promptText(session, timeout);

export const acceptAlert = (session) => session.call("POST", "/alert/accept", {});

// Keeps the current page's console lines in the page, for `consoleLines`.
export const captureConsole = (session) =>
  session.execute(`
    if (window.__lines) return;
    window.__lines = [];
    for (const level of ["log", "warn", "error"]) {
      const original = console[level].bind(console);
      console[level] = (...args) => {
        window.__lines.push(args.map((arg) => (typeof arg === "string" ? arg : JSON.stringify(arg) ?? String(arg))).join(" "));
        original(...args);
      };
    }`);

export const consoleLines = (session) => session.execute(`return window.__lines || []`);

// The program the driver started, by its process id.
export function programPid(driver) {
  const children = execFileSync("ps", ["-o", "pid=,comm=", "--ppid", String(driver.pid)]).toString();
  const found = children.split("\n").map((line) => line.trim().split(/\s+/)).find(([, comm]) => comm === "wexo-ai");
  if (!found) throw new Error("the driver runs no program");
  return Number(found[0]);
}

// Ends the program at once, as a crash, a kill or the session's end would, and waits until it
// is gone.
export async function killProgram(driver) {
  const pid = programPid(driver);
  process.kill(pid, "SIGKILL");
  for (let waited = 0; ; waited += 50) {
    try {
      process.kill(pid, 0);
    } catch {
      return;
    }
    if (waited > 10000) throw new Error("the program outlived SIGKILL");
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Fills the page's web storage to its quota with filler keys, so that every later write that
// adds anything is refused; answers the keys, for `freeStorage`.
export const fillStorage = (session) =>
  session.execute(`
    const keys = [];
    for (let size = 1 << 23; size >= 1; ) {
      const key = "filler-" + keys.length;
      try {
        localStorage.setItem(key, "x".repeat(size));
        keys.push(key);
      } catch {
        size = Math.floor(size / 2);
      }
    }
    return keys;`);

export const freeStorage = (session, keys) =>
  session.execute(`for (const key of arguments[0]) localStorage.removeItem(key)`, keys);

// Keeps the current page's alerts, each with the user signed in as it was shown, for
// `alertsShown`, instead of opening their dialogs.
export const keepAlerts = (session) =>
  session.execute(`
    window.__alerts = [];
    window.alert = (text) => window.__alerts.push({ text: String(text), signedIn: JSON.parse(localStorage.getItem("user") ?? "null")?.id ?? null });`);

export const alertsShown = (session) => session.execute(`return window.__alerts`);
