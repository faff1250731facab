// From FINISH to the note in the grid for a recording of a given length (default 60 s), split
// into stop, hand-over, session check and read-back, upload and save, and the resident memory
// of the program's processes (the shell, the main window's and the pop-up's web processes, the
// network process) while recording. The agent service is the local stand-in, which answers at
// once.
//
//   bench/recording_handover.sh [seconds]
import { readdirSync, readFileSync } from "node:fs";
import { setTimeout as sleep } from "node:timers/promises";

import { startAgentStandIn } from "../tests/e2e/support/agent-stand-in.mjs";
import { button, keepMonitorsLive, makeSounds, openPopup, playLooped, press } from "../tests/e2e/support/recording.mjs";
import { agentApiKey, register, startApp, storeSessionAndReload, uniqueName, waitForText } from "../tests/e2e/support/session.mjs";
import { tempFolder } from "../tests/e2e/support/webdriver.mjs";

const seconds = Number(process.argv[2] ?? "60");

function children(parent) {
  const found = [];
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const text = readFileSync(`/proc/${name}/stat`, "utf8");
      if (Number(text.slice(text.lastIndexOf(")") + 2).split(" ")[1]) !== parent) continue;
      found.push({ pid: Number(name), command: readFileSync(`/proc/${name}/cmdline`, "utf8").split("\0")[0] });
    } catch {
      // ended meanwhile
    }
  }
  return found;
}

const residentMiB = (pid) =>
  Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))[1]) / 1024;

// Console lines with the time they were written, kept in the page and, for a window that closes
// right after its last line, in the shared storage under `keep`.
const stampConsole = (session, keep = "") =>
  session.execute(`
    window.__stamped = [];
    for (const level of ["log", "warn", "error"]) {
      const original = console[level].bind(console);
      console[level] = (...args) => {
        window.__stamped.push([Date.now(), String(args[0])]);
        if (arguments[0]) localStorage.setItem(arguments[0], JSON.stringify(window.__stamped));
        original(...args);
      };
    }`, keep);
const stamped = (session) => session.execute("return window.__stamped");
const popupKey = "bench_popup_lines";
const when = (lines, start) => lines.find(([, text]) => text.startsWith(start))?.[0];

const sounds = await makeSounds(tempFolder("bench-sounds"), 5);
const stopMonitors = keepMonitorsLive();
const agent = await startAgentStandIn({ apiKey: agentApiKey });
const { driver, session } = await startApp({ agent });
try {
  const main = await session.currentHandle();
  const name = uniqueName("bench");
  const auth = await register(session, { username: name, email: `${name}@example.com`, password: "bench-password" });
  await storeSessionAndReload(session, { token: auth.token, user: JSON.stringify(auth.user) });
  await waitForText(session, "My Notes");
  await stampConsole(session);

  const [shell] = children(driver.pid).filter((child) => child.command.endsWith("wexo-ai"));
  const webBefore = children(shell.pid).filter((child) => child.command.includes("WebKitWebProcess")).map((c) => c.pid);
  await openPopup(session);
  await stampConsole(session, popupKey);
  const stopTone = playLooped(sounds.tone);
  const stopSpeech = playLooped(sounds.speech, "micfeed");
  await press(session, "RECORD");
  await button(session, "Stop");
  await sleep((seconds * 1000) / 2);
  const memory = {};
  for (const child of children(shell.pid)) {
    const role = child.command.includes("NetworkProcess")
      ? "network process"
      : child.command.includes("WebKitWebProcess")
        ? webBefore.includes(child.pid) ? "main window's web process" : "pop-up's web process"
        : child.command;
    memory[`${role} (${child.pid})`] = residentMiB(child.pid);
  }
  memory[`shell (${shell.pid})`] = residentMiB(shell.pid);
  await sleep((seconds * 1000) / 2);

  const finishAt = Date.now();
  await press(session, "FINISH");
  while ((await session.windowHandles()).length > 1) await sleep(20);
  await session.switchTo(main);
  const popupLines = JSON.parse(await session.execute("return localStorage.getItem(arguments[0])", popupKey));
  await session.waitFor(`return document.body.innerText.includes("Stand-in transcript") && !document.body.innerText.includes("Generating notes...")`, 60000);
  const gridAt = Date.now();
  await stopTone();
  await stopSpeech();
  const lines = await stamped(session);

  const stopped = when(popupLines, "✅ Recording stopped successfully:");
  const taken = when(lines, "🎙️ Starting audio processing in main window...");
  const read = when(lines, "✅ Audio file read, size:");
  const transcribed = when(lines, "✅ Transcription completed, length:");
  const upload = agent.requests("transcribe").at(-1);
  if (process.env.BENCH_LINES) for (const [at, text] of lines) console.log(at - finishAt, text.slice(0, 60));
  const rows = [
    ["stop (FINISH to the recorder's answer)", stopped - finishAt],
    ["hand-over (stopped mark, main window's next tick)", taken - stopped],
    ["session check and read-back (read_audio_file)", read - taken],
    ["upload (file, transcription)", transcribed - read],
    ["save (note, document, grid reload; 100 ms polling)", gridAt - transcribed],
    ["FINISH to the note in the grid", gridAt - finishAt],
  ];
  console.log(`Recording of ${seconds} s, upload of ${(upload.body.length / 1024).toFixed(0)} KiB`);
  for (const [label, ms] of rows) console.log(`${label.padEnd(52)} ${String(ms).padStart(6)} ms`);
  console.log("Resident memory while recording:");
  for (const [label, mib] of Object.entries(memory)) console.log(`  ${label.padEnd(50)} ${mib.toFixed(1).padStart(7)} MiB`);
} finally {
  await session.end();
  await driver.stop();
  await agent.close();
  stopMonitors();
}
