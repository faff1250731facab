import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { after, before, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import { startAgentStandIn } from "./support/agent-stand-in.mjs";
import {
  alertText,
  button,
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
  await openPopup(app.session);
  await checkCutOff(path, main, before);
});
