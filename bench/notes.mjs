// get_notes of 1,000 notes from the page of the real program, beside its floor: the same
// statement and JSON through plain libpq (libpq_notes, one connection kept open) plus a bare
// WebKitGTK window carrying the same answer to its page (bare_webview with notes_floor.js: one
// message to a reply handler answered at once with the answer's text made from its bytes, which
// its page parses, as the program's shell and bridge do). The floor also carries the text made
// from a C string, as the shell did before, and once as a value parsed on the native side. The page shows the notes view with every note, as its user sees
// it. The three take turns sample by sample; a sample is the mean of a few calls in a row, since
// the pages' clock counts whole milliseconds.
//
// Each sample also saves a few notes from the page (create_note, as the create-note dialog
// does), each deleted again outside the timing so that the list stays at 1,000 notes.
//
// Each call of the program is followed through its hops: the shell writes the moments of every
// answer to the file WEXO_ANSWER_TIMES_LOG names (src/platform/shell/answer_times.h), matched
// here with the moments the page made the call and had its value.
//
//   tests/support/services.sh taskset -c 2-5 node bench/notes.mjs build/src/wexo-ai \
//     build/bench/bare_webview build/bench/libpq_notes [samples] [calls per sample]
//
// Several programs separated by commas (a build before a change and one after) take their turns
// in the same run, each in a window of its own.
import { spawn } from "node:child_process";
import { copyFileSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";

import { sql } from "../tests/e2e/support/board.mjs";
import { signUp } from "../tests/e2e/support/workspace.mjs";
import { Session, startDriver } from "../tests/e2e/support/webdriver.mjs";
import { load, startDisplay, summary } from "./page-bench.mjs";

const programs = process.argv[2].split(",").map((path) => resolve(path));
const [bare, libpq] = process.argv.slice(3, 5).map((path) => resolve(path));
const samples = Number(process.argv[5] ?? 30);
const callsPerSample = Number(process.argv[6] ?? 5);
const notes = 1000;
const windowSize = { width: 1440, height: 960 };

// The notes of the native benchmark (bench/notes_bench.cpp): about 445 bytes of JSON each.
function insertNotes(userId) {
  sql(`INSERT INTO notes (user_id, title, content, tags, color, created_at)
       SELECT '${userId}', 'Note ' || n, repeat('Meeting notes and follow-ups. ', 8),
         ARRAY['work', 'q' || (n % 4)], '#E5E7EB', now() - n * interval '1 minute'
       FROM generate_series(1, ${notes}) AS n`);
}

// Calls get_notes from the page one after another; answers their mean in ms, the moments (ms
// since the epoch) each was made and had its value, and the mean time the page takes to parse
// an answer of the same text.
const pageCalls = `
  const [token, userId, calls, done] = arguments;
  const now = () => performance.timeOrigin + performance.now();
  (async () => {
    const moments = [];
    let value;
    const start = performance.now();
    for (let call = 0; call < calls; call++) {
      const made = now();
      value = await window.__wexo.invoke("get_notes", { token, userId });
      moments.push({ made, resolved: now() });
      if (!Array.isArray(value) || value.length !== ${notes}) throw new Error("not the notes");
    }
    const ms = (performance.now() - start) / calls;
    const text = JSON.stringify({ ok: true, value });
    const parsing = performance.now();
    for (let call = 0; call < calls; call++) JSON.parse(text);
    return { ms, moments, parse: (performance.now() - parsing) / calls };
  })().then(done, (error) => done({ error: String(error) }));`;

// Saves notes from the page one after another; answers their mean in ms. The notes are deleted
// afterwards, untimed.
const pageSaves = `
  const [token, userId, calls, done] = arguments;
  (async () => {
    const ids = [];
    const start = performance.now();
    for (let call = 0; call < calls; call++) {
      const note = await window.__wexo.invoke("create_note", { token, userId,
        request: { title: "Saved " + call, content: "Line one\\nLine two", color: "#E0F2FE", tags: ["bench"] } });
      ids.push(note.id);
    }
    const ms = (performance.now() - start) / calls;
    for (const noteId of ids) await window.__wexo.invoke("delete_note", { token, userId, noteId });
    return { ms };
  })().then(done, (error) => done({ error: String(error) }));`;

function startLibpq() {
  const child = spawn(libpq, [String(notes)], { stdio: ["pipe", "pipe", "inherit"] });
  const lines = createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  return {
    async call(userId, calls) {
      let total = 0;
      for (let call = 0; call < calls; call++) {
        child.stdin.write(`${userId}\n`);
        const [ms, size] = (await lines.next()).value.split(" ").map(Number);
        if (size === 0) throw new Error("the plain statement did not find the notes");
        total += ms;
      }
      return total / calls;
    },
    stop: () => child.kill(),
  };
}

// The moments the shell wrote for each answer of get_notes, in ms since the epoch.
function answerTimes(file) {
  if (!existsSync(file)) return [];
  return readFileSync(file, "utf8").trim().split("\n").map((line) => {
    const [bytes, received, answered, written, onMain, built, returned] = line.split(" ").map(Number);
    return { bytes, received: received / 1000, answered: answered / 1000, written: written / 1000, onMain: onMain / 1000, built: built / 1000, returned: returned / 1000 };
  }).filter((answer) => answer.bytes > 100000);
}

// Each call's hops, in ms: from the page to the shell, the command on its worker, writing its
// answer's text, the hand-over to the main loop, making the reply value, handing it to WebKit,
// and on to the page's value (carried to the page process and parsed there).
function hops(moments, answers) {
  const found = [];
  for (const { made, resolved } of moments) {
    // The page's moments are whole milliseconds: one either side.
    const answer = answers.find((at) => at.received >= made - 1 && at.returned <= resolved + 1);
    if (!answer) continue;
    found.push({
      "page to shell": answer.received - made,
      command: answer.answered - answer.received,
      "writing the text": answer.written - answer.answered,
      "to the main loop": answer.onMain - answer.written,
      "reply value": answer.built - answer.onMain,
      "handing to WebKit": answer.returned - answer.built,
      "to the page's value": resolved - answer.returned,
      total: resolved - made,
    });
  }
  return found;
}

// One program's window: signed in as a user of its own with the notes, showing the notes view.
async function startProgram(path, index) {
  const display = await startDisplay(windowSize);
  const log = join(folder, `answers-${index}.log`);
  const driver = await startDriver({ DISPLAY: display.display, WEXO_ANSWER_TIMES_LOG: log });
  const session = await Session.start(driver, path);
  await session.setRect(windowSize);
  const user = await signUp(session, "notes");
  insertNotes(user.id);
  await session.call("POST", "/refresh", {});
  await session.waitFor(`return document.querySelectorAll("[data-note-card]").length === ${notes}`, 120000);
  const token = await session.execute(`return localStorage.getItem("auth_token")`);
  const call = async (calls) => {
    const answer = await session.executeAsync(pageCalls, token, user.id, calls);
    if (answer.error) throw new Error(answer.error);
    return answer;
  };
  await call(5);
  const save = async (calls) => {
    const answer = await session.executeAsync(pageSaves, token, user.id, calls);
    if (answer.error) throw new Error(answer.error);
    return answer.ms;
  };
  await save(5);
  const value = () =>
    session.executeAsync(`window.__wexo.invoke("get_notes", { token: arguments[0], userId: arguments[1] }).then(arguments[2])`, token, user.id);
  const stop = async () => {
    await session.end();
    await driver.stop();
    display.stop();
  };
  return { path, log, user, call, save, value, stop, times: { page: [], parse: [], save: [] }, moments: [] };
}

const at = (values) => summary(values, "ms", 2);

function report(program, times) {
  const answers = answerTimes(program.log);
  console.log(`\n${program.path}: ${answers[0] ? (answers[0].bytes / 1024).toFixed(0) : "?"} KiB answer`);
  console.log(`page: ${at(program.times.page).text}`);
  console.log(`create_note from the page: ${at(program.times.save).text}`);
  const pairs = (f) => program.times.page.map((page, i) => f(page, times.libpq[i], times.floor[i]));
  console.log(`page / (libpq + transport), pair by pair: ${summary(pairs((page, plainMs, carried) => page / (plainMs + carried)), "×", 2).text}`);
  console.log(`(page - transport) / libpq, pair by pair: ${summary(pairs((page, plainMs, carried) => (page - carried) / plainMs), "×", 2).text}`);
  const received = program.times.page.map((page, i) => page / (times.libpq[i] + times.floorReceived[i]));
  console.log(`  against a floor that stops at the text received, unparsed: ${summary(received, "×", 2).text}`);
  const followed = hops(program.moments, answers);
  console.log(`hops of ${followed.length} calls, medians (page moments to 1 ms):`);
  for (const name of Object.keys(followed[0] ?? {})) console.log(`  ${name}: ${at(followed.map((hop) => hop[name])).text}`);
  console.log(`  of which the page parsing the text: ${at(program.times.parse).text}`);
}

const folder = mkdtempSync(join(tmpdir(), "wexo-notes-floor-"));
const floorDisplay = await startDisplay(windowSize);
const floorDriver = await startDriver({ DISPLAY: floorDisplay.display });
const plain = startLibpq();
const started = [];
let floor;
try {
  console.log(`before: ${load()}`);
  for (const [index, path] of programs.entries()) started.push(await startProgram(path, index));

  // The floor carries the text of the answer the first program's page had.
  writeFileSync(join(folder, "answer.json"), JSON.stringify({ ok: true, value: await started[0].value() }));
  writeFileSync(join(folder, "notes.html"), `<!doctype html><html><head><meta charset="UTF-8"></head><body><script src="/notes_floor.js"></script></body></html>`);
  copyFileSync(new URL("./bare_webview/notes_floor.js", import.meta.url), join(folder, "notes_floor.js"));
  floor = await Session.start(floorDriver, bare, [folder, "notes.html"]);
  await floor.setRect(windowSize);
  await floor.waitFor(`return typeof window.__carry === "function"`);
  const floorCall = async (kind, calls) => {
    const carried = await floor.executeAsync(
      `window.__carry(arguments[0], "answer.json", arguments[1]).then(arguments[2], (error) => arguments[2]({ error: String(error) }))`, kind, calls);
    if (carried.error) throw new Error(carried.error);
    return carried;
  };
  await floorCall("text", 5);
  const userId = started[0].user.id;
  await plain.call(userId, 5);

  const times = { floor: [], floorReceived: [], cString: [], libpq: [] };
  for (let sample = 0; sample < samples; sample++) {
    for (const program of started) {
      const page = await program.call(callsPerSample);
      program.times.page.push(page.ms);
      program.times.parse.push(page.parse);
      program.moments.push(...page.moments);
      program.times.save.push(await program.save(callsPerSample));
    }
    const carried = await floorCall("text", callsPerSample);
    times.floor.push(carried.parsed);
    times.floorReceived.push(carried.received);
    times.cString.push((await floorCall("c-string", callsPerSample)).parsed);
    times.libpq.push(await plain.call(userId, callsPerSample));
  }
  const structured = await floorCall("json", 3);

  console.log(`\nget_notes of ${notes} notes, ${samples} samples of ${callsPerSample} calls`);
  console.log(`libpq: ${at(times.libpq).text}`);
  console.log(`bare window's transport, to the parsed value: ${at(times.floor).text}; to the text received: ${at(times.floorReceived).text}`);
  console.log(`  the text made from a C string instead: ${at(times.cString).text}`);
  console.log(`  a value parsed on the native side instead (jsc_value_new_from_json): ${structured.parsed.toFixed(1)} ms`);
  for (const program of started) report(program, times);
  console.log(`after: ${load()}`);
} finally {
  await floor?.end();
  plain.stop();
  await floorDriver.stop();
  floorDisplay.stop();
  for (const program of started) await program.stop();
  rmSync(folder, { recursive: true, force: true });
}
