import assert from "node:assert/strict";
import { copyFileSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import { startAgentStandIn } from "./support/agent-stand-in.mjs";
import {
  alertText,
  button,
  clockText,
  decodeMp3,
  keepMonitorsLive,
  killProgram,
  makeSounds,
  openPopup,
  playLooped,
  press,
} from "./support/recording.mjs";
import { agentApiKey, register, startApp, storeSessionAndReload, uniqueName, waitForText } from "./support/session.mjs";
import { tempFolder } from "./support/webdriver.mjs";

// A recording cut off by the program's end (a crash, a kill, the session's end) becomes one
// note of its owner from the cut-off file once the program has started again, however soon the
// pop-up is opened; or the owner is told where the file is.

const transcript = "Stand-in transcript of the cut-off recording";
let agent;
let app;
let data;
let sounds;
let stopMonitors;
let ann;

before(async () => {
  sounds = await makeSounds(tempFolder("cutoff-sounds"));
  stopMonitors = keepMonitorsLive();
  agent = await startAgentStandIn({ apiKey: agentApiKey });
  agent.script("transcribe", { body: { enhanced_text: transcript } });
  data = tempFolder("cutoff-data");
  app = await startApp({ agent, data });
  const name = uniqueName("ann");
  ann = await register(app.session, { username: name, email: `${name}@example.com`, password: "correct horse" });
  await storeSessionAndReload(app.session, { token: ann.token, user: JSON.stringify(ann.user) });
  await waitForText(app.session, "My Notes");
});

after(async () => {
  await app?.session.end().catch(() => {});
  await app?.driver.stop();
  await agent?.close();
  stopMonitors?.();
});

// FINISH in the idle pop-up closes it.
async function closePopup(popup, main) {
  const { session } = app;
  await session.switchTo(popup);
  await press(session, "FINISH").catch((error) => {
    if (error.webdriver !== "no such window") throw error;
  });
  await session.switchTo(main);
  for (let waited = 0; (await session.windowHandles()).length > 1; waited += 100) {
    assert.ok(waited < 20000, "the pop-up stayed open");
    await sleep(100);
  }
}

async function notesOf(auth) {
  const { value, error } = await app.session.invoke("get_notes", { token: auth.token, userId: auth.user.id });
  if (error) throw new Error(error);
  return value;
}

// Records for 4 s in a newly opened pop-up, then kills the program and starts it again with the
// same web storage; answers the cut-off file's path and the main window's handle.
async function cutOffRecording() {
  const { session, driver } = app;
  await openPopup(session);
  const stopTone = playLooped(sounds.tone);
  let path;
  try {
    await press(session, "RECORD");
    await button(session, "Stop");
    await sleep(4000);
    path = await session.execute(`return JSON.parse(localStorage.getItem("recording_in_progress")).outputPath`);
    await killProgram(driver);
  } finally {
    await stopTone();
  }
  await driver.stop();
  app = await startApp({ agent, data });
  await waitForText(app.session, "My Notes");
  return { path, main: await app.session.currentHandle() };
}

// Waits until the owner has more than `before` notes, or an alert is open; answers either.
async function noteOrAlert(main, before) {
  const { session } = app;
  const until = Date.now() + 60000;
  for (;;) {
    await session.switchTo(main);
    const notes = await notesOf(ann);
    if (notes.length > before) return { notes };
    const text = await alertText(session, 100).catch(() => null);
    if (text !== null) return { text };
    assert.ok(Date.now() < until, "neither a note nor an alert");
    await sleep(200);
  }
}

// No hand-over is left, nor the record of a recording in progress.
const settled = (session) =>
  session.waitFor(
    `return Object.keys(localStorage).every((key) => !key.startsWith("audio_to_process:") && key !== "recording_in_progress")`,
    30000,
  );

async function checkCutOff(path, main, before) {
  const { session } = app;
  const file = path.slice(path.lastIndexOf("/") + 1);
  const found = await noteOrAlert(main, before);
  if (found.text !== undefined) {
    assert.match(found.text, new RegExp(file.replaceAll(".", "\\.")));
    return;
  }
  await settled(session);
  const notes = await notesOf(ann);
  assert.equal(notes.length, before + 1, JSON.stringify(notes));
  assert.equal(notes[0].content, transcript);
  assert.deepEqual(notes[0].tags, ["voice-recording", "transcription"]);
  const uploads = agent.requests("transcribe");
  const upload = uploads.at(-1).parts.find((part) => part.name === "file");
  assert.ok(upload.data.length > 0);
  assert.deepEqual(upload.data, readFileSync(path), "the upload is the cut-off file");
}

test("a recording cut off by the program's end, the pop-up opened at once after the restart: one note from the file", async () => {
  const before = (await notesOf(ann)).length;
  const { path, main } = await cutOffRecording();
  const popup = await openPopup(app.session);
  await checkCutOff(path, main, before);
  await closePopup(popup, main);
});

test("a recording cut off by the program's end, the pop-up opened 8 s after the restart: one note from the file", async () => {
  const before = (await notesOf(ann)).length;
  const { path, main } = await cutOffRecording();
  await sleep(8000);
  await app.session.switchTo(main);
  const popup = await openPopup(app.session);
  await checkCutOff(path, main, before);
  await closePopup(popup, main);
});

// The record of a recording in progress as the pop-up keeps it.
const inProgress = (outputPath, userId) => ({ outputPath, startedAt: Date.now() - 4000, pausedAt: null, pausedTotal: 0, userId });

const newRecordingPath = (session) =>
  session.execute(`return JSON.parse(localStorage.getItem("recording_in_progress") ?? "null")?.outputPath ?? null`);

// Fails when an alert is open in the window.
async function noAlert(handle) {
  await app.session.switchTo(handle);
  await assert.rejects(alertText(app.session, 200), /no such alert/);
}

// RECORD pressed while the main window watches a cut-off recording, which it hands over once no
// pop-up has shown it for 3 s: at every moment from 2 s to 5 s after the restart, 250 ms apart,
// the new recording records to its end and becomes one note, and so does the cut-off one. The
// first moment follows a real restart; each later one plants a copy of the cut-off file as the
// recording in progress and reloads the main window, with the pop-up already open.
test("RECORD pressed at any moment of the main window's watch over a cut-off recording: each recording becomes one note", async (t) => {
  const moments = Array.from({ length: 13 }, (_, i) => 5000 - 250 * i);
  let before = (await notesOf(ann)).length;
  const { path: cutOff, main } = await cutOffRecording();
  let restartedAt = Date.now();
  const folder = cutOff.slice(0, cutOff.lastIndexOf("/"));
  const kept = join(tempFolder("cutoff-copy"), "cut-off.mp3");
  copyFileSync(cutOff, kept);
  const { session } = app;
  const popup = await openPopup(session);
  const pressedAt = [];
  for (const [i, afterMs] of moments.entries()) {
    if (i > 0) {
      const planted = `${folder}/mixed-audio-${new Date().toISOString().replace(/[:.]/g, "-")}.mp3`;
      copyFileSync(kept, planted);
      await session.switchTo(main);
      await session.execute(
        `localStorage.setItem("recording_in_progress", arguments[0])`,
        JSON.stringify(inProgress(planted, ann.user.id)),
      );
      await session.call("POST", "/refresh", {});
      restartedAt = Date.now();
      await session.switchTo(popup);
    }
    await sleep(restartedAt + afterMs - Date.now());
    pressedAt.push(Date.now() - restartedAt);
    await press(session, "RECORD");
    await button(session, "Stop");
    const recording = await newRecordingPath(session);
    await sleep(2000);
    await session.switchTo(main);
    assert.deepEqual(await session.invoke("get_recording_path"), { value: recording }, `RECORD ${afterMs} ms after the restart`);
    await session.switchTo(popup);
    await press(session, "Stop");
    await session.waitFor(`return document.querySelector("[data-testid=recording-clock]").textContent === "00:00:00"`);
    const notes = await noteOrAlert(main, before + 1);
    assert.equal(notes.text, undefined, `RECORD ${afterMs} ms after the restart: ${notes.text}`);
    await settled(session);
    for (let waited = 0; (await notesOf(ann)).length < before + 2; waited += 200) {
      assert.ok(waited < 30000, `RECORD ${afterMs} ms after the restart: ${(await notesOf(ann)).length - before} of 2 notes`);
      await sleep(200);
    }
    await sleep(1000);
    assert.equal((await notesOf(ann)).length, before + 2, `RECORD ${afterMs} ms after the restart`);
    const { seconds } = await decodeMp3(readFileSync(recording), tempFolder("cutoff-decoded"));
    assert.ok(seconds > 1.8, `the recording started ${afterMs} ms after the restart lasts ${seconds} s`);
    await noAlert(popup);
    await noAlert(main);
    await session.switchTo(popup);
    assert.equal(await clockText(session), "00:00:00");
    before += 2;
  }
  t.diagnostic(`RECORD pressed ${pressedAt.join(", ")} ms after the restarts`);
  await closePopup(popup, main);
});
