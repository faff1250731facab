// get_notes of 1,000 notes from the page of the real program, beside its floor: the same
// statement and JSON through plain libpq (libpq_notes, one connection kept open) plus a bare
// WebKitGTK window carrying the same answer to its page (bare_webview with notes_floor.js: one
// message to a reply handler answered at once with the answer's text, which its page parses, as
// the program's bridge does). The page shows the notes view with every note, as its user sees
// it. The three take turns sample by sample; a sample is the mean of a few calls in a row, since
// the pages' clock counts whole milliseconds.
//
// Each call of the program is followed through its hops: the shell writes the moments of every
// answer to the file WEXO_ANSWER_TIMES_LOG names (src/platform/shell/answer_times.h), matched
// here with the moments the page made the call and had its value.
//
//   tests/support/services.sh taskset -c 2-5 node bench/notes.mjs build/src/wexo-ai \
//     build/bench/bare_webview build/bench/libpq_notes [samples] [calls per sample]
import { spawn } from "node:child_process";
import { copyFileSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";

import { sql } from "../tests/e2e/support/board.mjs";
import { signUp } from "../tests/e2e/support/workspace.mjs";
import { Session, startDriver } from "../tests/e2e/support/webdriver.mjs";
import { load, startDisplay, summary } from "./page-bench.mjs";

const [program, bare, libpq] = process.argv.slice(2, 5).map((path) => resolve(path));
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

const folder = mkdtempSync(join(tmpdir(), "wexo-notes-floor-"));
const log = join(folder, "answers.log");
const displays = [await startDisplay(windowSize), await startDisplay(windowSize)];
const appDriver = await startDriver({ DISPLAY: displays[0].display, WEXO_ANSWER_TIMES_LOG: log });
const floorDriver = await startDriver({ DISPLAY: displays[1].display });
const plain = startLibpq();
let app;
let floor;
try {
  console.log(`before: ${load()}`);
  app = await Session.start(appDriver, program);
  await app.setRect(windowSize);
  const user = await signUp(app, "notes");
  insertNotes(user.id);
  await app.call("POST", "/refresh", {});
  await app.waitFor(`return document.querySelectorAll("[data-note-card]").length === ${notes}`, 120000);
  const token = await app.execute(`return localStorage.getItem("auth_token")`);
  const pageCall = async (calls) => {
    const answer = await app.executeAsync(pageCalls, token, user.id, calls);
    if (answer.error) throw new Error(answer.error);
    return answer;
  };

  // The floor carries the text of the answer the page had.
  await pageCall(5);
  writeFileSync(join(folder, "answer.json"), JSON.stringify({ ok: true, value: await app.executeAsync(
    `window.__wexo.invoke("get_notes", { token: arguments[0], userId: arguments[1] }).then(arguments[2])`, token, user.id) }));
  writeFileSync(join(folder, "notes.html"), `<!doctype html><html><head><meta charset="UTF-8"></head><body><script src="/notes_floor.js"></script></body></html>`);
  copyFileSync(new URL("./bare_webview/notes_floor.js", import.meta.url), join(folder, "notes_floor.js"));
  floor = await Session.start(floorDriver, bare, [folder, "notes.html"]);
  await floor.setRect(windowSize);
  await floor.waitFor(`return typeof window.__carry === "function"`);
  const floorCall = (kind, calls) => floor.executeAsync(`window.__carry(arguments[0], "answer.json", arguments[1]).then(arguments[2], (error) => arguments[2]({ error: String(error) }))`, kind, calls);
  await floorCall("text", 5);
  await plain.call(user.id, 5);

  const times = { page: [], parse: [], floor: [], floorReceived: [], libpq: [] };
  const moments = [];
  for (let sample = 0; sample < samples; sample++) {
    const page = await pageCall(callsPerSample);
    times.page.push(page.ms);
    times.parse.push(page.parse);
    moments.push(...page.moments);
    const carried = await floorCall("text", callsPerSample);
    if (carried.error) throw new Error(carried.error);
    times.floor.push(carried.parsed);
    times.floorReceived.push(carried.received);
    times.libpq.push(await plain.call(user.id, callsPerSample));
  }
  const structured = await floorCall("json", 3);
  const answers = answerTimes(log);

  const at = (values) => summary(values, "ms", 2);
  console.log(`\nget_notes of ${notes} notes, ${answers[0] ? (answers[0].bytes / 1024).toFixed(0) : "?"} KiB answer, ${samples} samples of ${callsPerSample} calls`);
  console.log(`page: ${at(times.page).text}`);
  console.log(`libpq: ${at(times.libpq).text}`);
  console.log(`bare window's transport, to the parsed value: ${at(times.floor).text}; to the text received: ${at(times.floorReceived).text}`);
  const pairs = (f) => times.page.map((page, i) => f(page, times.libpq[i], times.floor[i]));
  console.log(`page / (libpq + transport), pair by pair: ${summary(pairs((page, plainMs, carried) => page / (plainMs + carried)), "×", 2).text}`);
  console.log(`(page - transport) / libpq, pair by pair: ${summary(pairs((page, plainMs, carried) => (page - carried) / plainMs), "×", 2).text}`);
  console.log(`the same answer as a value the native side parses (jsc_value_new_from_json): ${structured.parsed.toFixed(1)} ms`);
  const followed = hops(moments, answers);
  console.log(`hops of ${followed.length} calls, medians (page moments to 1 ms):`);
  for (const name of Object.keys(followed[0] ?? {})) console.log(`  ${name}: ${at(followed.map((hop) => hop[name])).text}`);
  console.log(`  of which the page parsing the text: ${at(times.parse).text}`);
  console.log(`after: ${load()}`);
} finally {
  await floor?.end();
  await app?.end();
  plain.stop();
  await floorDriver.stop();
  await appDriver.stop();
  for (const display of displays) display.stop();
  rmSync(folder, { recursive: true, force: true });
}
