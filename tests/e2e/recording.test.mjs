import assert from "node:assert/strict";
import { copyFileSync, readFileSync } from "node:fs";
import { after, before, beforeEach, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import { startAgentStandIn } from "./support/agent-stand-in.mjs";
import {
  acceptAlert,
  alertsShown,
  alertText,
  button,
  captureConsole,
  clockText,
  closeByWindowManager,
  consoleLines,
  decodeMp3,
  fillStorage,
  freeStorage,
  keepAlerts,
  keepMonitorsLive,
  makeSounds,
  openPopup,
  playLooped,
  play,
  powerSplit,
  press,
  recordDisabled,
  recordOfferedAgain,
  shown,
  switchToPopup,
} from "./support/recording.mjs";
import {
  agentApiKey,
  expiredToken,
  register,
  signIn,
  startApp,
  storeSessionAndReload,
  uniqueName,
  waitForText,
} from "./support/session.mjs";
import { tempFolder } from "./support/webdriver.mjs";
import { openView } from "./support/workspace.mjs";

const transcript = "Stand-in transcript of the recording";
const password = "correct horse battery";
let agent;
let driver;
let session;
let main;
let sounds;
let folder;
let stopMonitors;
let ann;
let bob;

const account = (name) => ({ username: name, email: `${name}@example.com`, password, full_name: name });

before(async () => {
  folder = tempFolder("recording");
  sounds = await makeSounds(folder);
  stopMonitors = keepMonitorsLive();
  agent = await startAgentStandIn({ apiKey: agentApiKey });
  agent.script("transcribe", { body: { enhanced_text: transcript } });
  ({ driver, session } = await startApp({ agent }));
  main = await session.currentHandle();
  ann = await register(session, account(uniqueName("ann")));
  bob = await register(session, account(uniqueName("bob")));
  await signInAs(ann);
});

// Each test starts with A signed in in the main window, also after one that failed with B
// signed in.
beforeEach(async () => {
  await session.switchTo(main);
  const stored = await session.execute(`return localStorage.getItem("user")`);
  if (stored === null || JSON.parse(stored).id !== ann.user.id) await signInAs(ann);
});

after(async () => {
  await session?.end();
  await driver?.stop();
  await agent?.close();
  stopMonitors?.();
});

// Signs out first, as a user would: a grid still showing the last user would otherwise poll the
// next user's stored session before the reload and take that user's hand-overs into a page about
// to go away.
async function signInAs(auth) {
  await session.switchTo(main);
  await storeSessionAndReload(session, { token: null, user: null });
  await waitForText(session, "Enter your credentials to access your account");
  await storeSessionAndReload(session, { token: auth.token, user: JSON.stringify(auth.user) });
  await waitForText(session, "My Notes");
}

async function notesOf(auth) {
  const { value, error } = await session.invoke("get_notes", { token: auth.token, userId: auth.user.id });
  if (error) throw new Error(error);
  return value;
}

const secondsSince = (time) => (Date.now() - time) / 1000;

// Waits in the main window until the user has `count` notes.
async function waitForNotes(auth, count, timeout = 30000) {
  await session.switchTo(main);
  const until = Date.now() + timeout;
  for (;;) {
    const notes = await notesOf(auth);
    if (notes.length >= count) return notes;
    if (Date.now() > until) throw new Error(`${auth.user.username} has ${notes.length} notes, wanted ${count}`);
    await sleep(200);
  }
}

// A transcription that answers only once the returned function is called, so that what happens
// meanwhile can be seen.
const heldTranscription = () => agent.holdOnce("transcribe", { body: { enhanced_text: transcript } });

// Records for a moment in a newly opened pop-up and presses FINISH; the pop-up closes.
async function recordAndFinish(seconds = 1.5) {
  await session.switchTo(main);
  await openPopup(session);
  await press(session, "RECORD");
  await button(session, "Stop");
  await sleep(seconds * 1000);
  await finishAndClose();
}

// Records for a moment in a newly opened pop-up, which stays open; answers A's number of notes
// before and the pop-up's window.
async function recordingInPopup() {
  const before = (await notesOf(ann)).length;
  await session.switchTo(main);
  const popup = await openPopup(session);
  await press(session, "RECORD");
  await button(session, "Stop");
  await sleep(1500);
  return { before, popup };
}

// Presses FINISH in the pop-up and waits for it to close.
async function finishAndClose() {
  // With nothing to hand over the window may close before the click is answered.
  await press(session, "FINISH").catch((error) => {
    if (error.webdriver !== "no such window") throw error;
  });
  await closed();
}

// Waits in the main window until the pop-up has closed.
async function closed() {
  await session.switchTo(main);
  const until = Date.now() + 20000;
  while ((await session.windowHandles()).length > 1) {
    if (Date.now() > until) throw new Error("the pop-up stayed open");
    await sleep(100);
  }
}

// The titles of the grid's placeholder cards, once there is one.
const placeholderTitles = `const titles = [...document.querySelectorAll("h3")]
    .filter((h) => h.parentElement.textContent.includes("Generating notes..."))
    .map((h) => h.textContent);
  return titles.length ? titles : null;`;

const storedHandovers = () =>
  session.execute(`return Object.keys(localStorage).filter((key) => key.startsWith("audio_to_process:"))`);

// Every recording has been settled: no hand-over is left, in the main window's storage.
async function settled() {
  await session.switchTo(main);
  await session.waitFor(`return Object.keys(localStorage).every((key) => !key.startsWith("audio_to_process:"))`, 30000);
}

// Signs out and in through the pages, without reloading the main window.
async function switchUser(auth) {
  await session.switchTo(main);
  if (!(await session.execute(`return !!document.getElementById("password")`))) {
    await openView(session, "Logout");
  }
  await signIn(session, auth.user.username, password);
  await waitForText(session, "My Notes");
}

async function signOut() {
  await session.switchTo(main);
  await openView(session, "Logout");
  await waitForText(session, "Enter your credentials to access your account");
}

test("RECORD, then Stop: the pop-up turns both sources into a transcribed note in the grid", async () => {
  await session.switchTo(main);
  const popup = await openPopup(session);
  await captureConsole(session);
  const stopTone = playLooped(sounds.tone);
  const stopSpeech = playLooped(sounds.speech, "micfeed");
  const started = Date.now();
  try {
    await press(session, "RECORD");
    await button(session, "Stop");
    assert.equal(await shown(session, "Pause"), true);
    await sleep(4000);
    assert.notEqual(await clockText(session), "00:00:00");
    await press(session, "Stop");
  } finally {
    await stopTone();
    await stopSpeech();
  }
  await session.waitFor(`return document.querySelector("[data-testid=recording-clock]").textContent === "00:00:00"`);
  const ran = secondsSince(started);
  assert.equal(await shown(session, "Stop"), false);

  const [upload] = await agent.waitForRequest("transcribe", 1, 20000).catch(async (error) => {
    throw new Error(`${error.message}\n${(await consoleLines(session)).join("\n")}`);
  });
  const file = upload.parts.find((part) => part.name === "file");
  assert.equal(file.filename, "recording.mp3");
  assert.equal(file.type, "audio/mpeg");
  assert.equal(upload.parts.find((part) => part.name === "context")?.data.toString(), "voice recording");
  const decoded = await decodeMp3(file.data, folder);
  assert.equal(decoded.type, "mp3");
  assert.ok(decoded.seconds > 3.5 && decoded.seconds < ran + 0.5, `length ${decoded.seconds} of at most ${ran} s`);
  const power = powerSplit(decoded.samples);
  assert.ok(power.tone > 1e-3, `the played tone is in the file: ${JSON.stringify(power)}`);
  assert.ok(power.other > 1e-4, `the speech is in the file: ${JSON.stringify(power)}`);

  const [insert] = await agent.waitForRequest("insert", 1, 20000).catch(async (error) => {
    const text = await alertText(session, 100).catch(() => "no alert");
    throw new Error(`${error.message}\n${text}\n${(await consoleLines(session).catch((e) => [String(e)])).join("\n")}`);
  });
  assert.equal(insert.json.user_id, ann.user.id);
  assert.equal(insert.json.text, transcript);
  assert.equal(insert.json.metadata.type, "voice_recording");
  assert.equal(insert.json.metadata.source, "audio_transcription");

  const [note] = await waitForNotes(ann, 1);
  assert.match(note.title, /^Note - \d\d:\d\d:\d\d$/);
  assert.equal(note.content, transcript);
  assert.deepEqual(note.tags, ["voice-recording", "transcription"]);
  assert.equal(note.color, "#E0F2FE");
  await waitForText(session, note.title);
  await waitForText(session, transcript);
  await session.switchTo(popup);
  await finishAndClose();
});

test("RECORD, FINISH: the pop-up closes, the grid shows a placeholder and then the note", async () => {
  const before = (await notesOf(ann)).length;
  const release = heldTranscription();
  let title;
  try {
    await session.switchTo(main);
    await session.click(await session.element("[aria-label='Quick actions']"));
    await session.click(await session.elementWithText("Open pop-up view", "button"));
    await switchToPopup(session);
    await press(session, "RECORD");
    await button(session, "Stop");
    await sleep(1500);
    await finishAndClose();
    [title] = await session.waitFor(placeholderTitles, 10000);
  } finally {
    release();
  }
  assert.match(title, /^Note - \d\d:\d\d:\d\d$/);
  assert.equal((await session.windowHandles()).length, 1);
  const notes = await waitForNotes(ann, before + 1);
  assert.equal(notes[0].title, title);
  assert.equal(notes[0].content, transcript);
  await session.waitFor(`return !document.body.innerText.includes("Generating notes...")`, 10000);
  await waitForText(session, transcript);
});

test("two hand-overs made while another view is shown are both processed, whatever the view", async () => {
  const before = (await notesOf(ann)).length;
  await session.switchTo(main);
  await openView(session, "Tasks");
  await recordAndFinish();
  await recordAndFinish();
  const notes = await waitForNotes(ann, before + 2);
  assert.notEqual(notes[0].title, notes[1].title);
  await settled();
  await openView(session, "Home");
  await waitForText(session, notes[0].title);
  await waitForText(session, notes[1].title);
});

test("a hand-over of one user waits while another is signed in", async () => {
  const before = (await notesOf(ann)).length;
  await session.switchTo(main);
  await openView(session, "Tasks");
  // The main window takes the hand-over up for its owner at once; its upload is held, so that
  // the hand-over is still waiting when the other user signs in, however fast the machine.
  const release = heldTranscription();
  try {
    await recordAndFinish();
    await signInAs(bob);
  } finally {
    release();
  }
  const uploads = agent.requests("transcribe").length;
  await sleep(2000);
  assert.equal((await storedHandovers()).length, 1);
  assert.equal(agent.requests("transcribe").length, uploads);
  assert.equal((await notesOf(bob)).length, 0);
  await signInAs(ann);
  await waitForNotes(ann, before + 1);
  assert.equal((await notesOf(bob)).length, 0);
});

test("Stop, then FINISH before the pop-up's pipeline ends still gives the note", async () => {
  const before = (await notesOf(ann)).length;
  const release = heldTranscription();
  try {
    await session.switchTo(main);
    await openPopup(session);
    await press(session, "RECORD");
    await button(session, "Stop");
    await sleep(1500);
    const uploads = agent.requests("transcribe").length;
    await press(session, "Stop");
    await agent.waitForRequest("transcribe", uploads + 1, 10000);
    await finishAndClose();
  } finally {
    release();
  }
  const notes = await waitForNotes(ann, before + 1);
  assert.equal(notes[0].content, transcript);
  await sleep(5000);
  assert.equal((await notesOf(ann)).length, before + 1);
});

test("Stop, then FINISH while the pop-up's document insert is held gives one note and one insert", async () => {
  const { before } = await recordingInPopup();
  const inserts = agent.requests("insert").length;
  const release = agent.holdOnce("insert");
  try {
    await press(session, "Stop");
    await agent.waitForRequest("insert", inserts + 1, 30000);
    await finishAndClose();
    await settled();
  } finally {
    release();
  }
  await waitForNotes(ann, before + 1);
  await sleep(3000);
  assert.equal((await notesOf(ann)).length, before + 1);
  assert.equal(agent.requests("insert").length, inserts + 1, "the transcript is inserted once");
});

test("a session expired before FINISH waits, says so, and gives one note after a fresh sign-in", async () => {
  const { before, popup } = await recordingInPopup();
  const uploads = agent.requests("transcribe").length;
  await session.switchTo(main);
  await session.execute(`localStorage.setItem("auth_token", arguments[0])`, expiredToken(ann.user.id));
  await session.switchTo(popup);
  await finishAndClose();
  await waitForText(session, "Waiting for you to sign in again...", 20000);
  assert.equal((await notesOf(ann)).length, before);
  assert.equal(agent.requests("transcribe").length, uploads, "nothing is uploaded for an expired session");
  await switchUser(ann);
  await waitForNotes(ann, before + 1);
  await settled();
  await sleep(3000);
  assert.equal((await notesOf(ann)).length, before + 1);
});

test("a reload of the pop-up while recording shows the recording and can still Stop it", async () => {
  const { before, popup } = await recordingInPopup();
  await session.call("POST", "/refresh", {});
  await button(session, "Stop");
  assert.notEqual(await clockText(session), "00:00:00");
  assert.equal(await recordDisabled(session), true);
  await press(session, "Stop");
  await session.waitFor(`return document.querySelector("[data-testid=recording-clock]").textContent === "00:00:00"`);
  await waitForNotes(ann, before + 1);
  assert.deepEqual(await session.invoke("is_recording"), { value: false });
  await session.switchTo(popup);
  await finishAndClose();
});

test("Pause, Resume, Stop: the clock stands still while paused and the paused stretch is not in the file; FINISH works paused", async () => {
  const uploads = agent.requests("transcribe").length;
  const inserts = agent.requests("insert").length;
  await session.switchTo(main);
  const popup = await openPopup(session);
  const started = Date.now();
  await press(session, "RECORD");
  await button(session, "Stop");
  await sleep(2000);
  await press(session, "Pause");
  await button(session, "Resume");
  const pausedFrom = Date.now();
  assert.equal(await shown(session, "Pause"), false);
  assert.equal(await shown(session, "Stop"), true);
  const frozen = await clockText(session);
  await play(sounds.tone);
  await sleep(500);
  assert.equal(await clockText(session), frozen);
  const paused = secondsSince(pausedFrom);
  await press(session, "Resume");
  await button(session, "Pause");
  await sleep(2000);
  assert.notEqual(await clockText(session), frozen);
  await press(session, "Stop");
  await session.waitFor(`return document.querySelector("[data-testid=recording-clock]").textContent === "00:00:00"`);
  const ran = secondsSince(started);

  const upload = (await agent.waitForRequest("transcribe", uploads + 1, 20000)).at(-1);
  const decoded = await decodeMp3(upload.parts.find((part) => part.name === "file").data, folder, "paused.mp3");
  const most = ran - paused + 0.5;
  assert.ok(decoded.seconds > 3.5 && decoded.seconds < most, `length ${decoded.seconds} of at most ${most} s`);
  const power = powerSplit(decoded.samples);
  assert.ok(power.tone < 1e-5, `the tone played while paused is not in the file: ${JSON.stringify(power)}`);

  // FINISH while paused still hands the recording over.
  await agent.waitForRequest("insert", inserts + 1, 20000);
  const before = (await notesOf(ann)).length;
  await session.switchTo(popup);
  await press(session, "RECORD");
  await press(session, "Pause");
  await button(session, "Resume");
  await finishAndClose();
  await waitForNotes(ann, before + 1);
});

test("a start that fails shows its alert in a dialog that can be answered", async () => {
  await session.switchTo(main);
  const popup = await openPopup(session);
  await session.switchTo(main);
  const { value: started } = await session.invoke("start_desktop_recording", {
    outputPath: `${process.env.HOME}/Downloads/held-by-another.mp3`,
  });
  assert.equal(started, "Desktop recording started");
  try {
    await session.switchTo(popup);
    await press(session, "RECORD");
    const text = await alertText(session);
    assert.match(text, /^Failed to start recording: Error: Failed to start recording: Failed to start recording: .*0x80070057/);
    await acceptAlert(session);
    assert.equal(await shown(session, "Stop"), false);
    assert.equal(await recordOfferedAgain(session), true);
  } finally {
    await session.switchTo(main);
    await session.invoke("stop_desktop_recording");
  }
  await session.switchTo(popup);
  await finishAndClose();
});

test("a start whose record storage refuses records nothing, and the pop-up says so", async () => {
  await session.switchTo(main);
  const popup = await openPopup(session);
  // Fills the storage that both windows share up to its quota, ever smaller writes last.
  await session.execute(`
    for (let size = 1 << 20, i = 0; size >= 1; ) {
      try {
        localStorage.setItem("filler:" + i++, "x".repeat(size));
      } catch {
        size = Math.floor(size / 2);
      }
    }`);
  try {
    await press(session, "RECORD");
    const text = await alertText(session);
    assert.match(text, /^Failed to start recording: .*Storage refused to keep the recording, so nothing is recorded$/);
    await acceptAlert(session);
    assert.equal(await shown(session, "Stop"), false);
    assert.equal(await recordOfferedAgain(session), true);
    assert.deepEqual(await session.invoke("is_recording"), { value: false });
  } finally {
    await session.execute(`Object.keys(localStorage).filter((key) => key.startsWith("filler:")).forEach((key) => localStorage.removeItem(key))`);
  }
  await session.switchTo(popup);
  await finishAndClose();
});

test("FINISH clicked twice 40 ms apart gives exactly one note", async () => {
  const before = (await notesOf(ann)).length;
  const uploads = agent.requests("transcribe").length;
  await session.switchTo(main);
  await openPopup(session);
  await press(session, "RECORD");
  await button(session, "Stop");
  await sleep(1500);
  await session.execute(`const finish = [...document.querySelectorAll("button")].find((b) => b.textContent === "FINISH");
    finish.click();
    setTimeout(() => finish.click(), 40);`);
  await closed();
  await waitForNotes(ann, before + 1);
  await settled();
  assert.equal((await notesOf(ann)).length, before + 1);
  assert.equal(agent.requests("transcribe").length, uploads + 1);
});

// Waits until the recorder has stopped, at most `seconds` after `since`.
async function recorderStops(since, seconds) {
  await session.switchTo(main);
  while ((await session.invoke("is_recording")).value) {
    assert.ok(secondsSince(since) < seconds, "the recorder still runs");
    await sleep(200);
  }
}

test("the pop-up closed by the window manager while recording stops the recorder and gives exactly one note", async () => {
  const uploads = agent.requests("transcribe").length;
  const { before } = await recordingInPopup();
  await sleep(1500);
  await closeByWindowManager();
  await closed();
  assert.deepEqual(await session.invoke("is_recording"), { value: false });
  const notes = await waitForNotes(ann, before + 1);
  assert.equal(notes[0].content, transcript);
  await settled();
  await sleep(3000);
  assert.equal((await notesOf(ann)).length, before + 1);
  assert.equal(agent.requests("transcribe").length, uploads + 1);
});

test("the pop-up's window gone without FINISH: the main window stops the recorder within seconds and makes the note", async () => {
  const { before, popup } = await recordingInPopup();
  await session.switchTo(popup);
  await session.call("DELETE", "/window");
  const gone = Date.now();
  await recorderStops(gone, 8);
  await waitForNotes(ann, before + 1);
  await settled();
  assert.equal((await notesOf(ann)).length, before + 1);
});

test("the window manager's close of a pop-up held by an alert closes it after a moment, and the main window stops the recorder", async () => {
  const { before } = await recordingInPopup();
  await session.execute(`setTimeout(() => alert("held"), 0)`);
  await alertText(session);
  const asked = Date.now();
  await closeByWindowManager();
  await closed();
  assert.ok(secondsSince(asked) >= 2.5, "the shell waited for the page");
  await recorderStops(asked, 12);
  await waitForNotes(ann, before + 1);
  await settled();
  assert.equal((await notesOf(ann)).length, before + 1);
});

test("FINISH right after RECORD stops the recording once its start answers and hands it over", async () => {
  const before = (await notesOf(ann)).length;
  await session.switchTo(main);
  await openPopup(session);
  await session.execute(`const buttons = [...document.querySelectorAll("button")];
    buttons.find((b) => b.textContent === "RECORD").click();
    setTimeout(() => buttons.find((b) => b.textContent === "FINISH").click(), 20);`);
  await closed();
  assert.deepEqual(await session.invoke("is_recording"), { value: false });
  await settled();
  assert.equal((await notesOf(ann)).length, before + 1);
});

// Records, hands over and waits for the main window's upload, whose answer is held; answers the
// counts from before and the release of the answer.
async function handedOverAndHeld() {
  const before = (await notesOf(ann)).length;
  const uploads = agent.requests("transcribe").length;
  const release = heldTranscription();
  try {
    await recordAndFinish();
    await agent.waitForRequest("transcribe", uploads + 1, 20000);
  } catch (error) {
    release();
    throw error;
  }
  return { before, uploads, release };
}

test("a reload of the main window while the transcription is held still gives exactly one note", async () => {
  const { before, uploads, release } = await handedOverAndHeld();
  try {
    await session.call("POST", "/refresh", {});
    await waitForText(session, "My Notes");
    // The page that starts again resumes the recording and uploads it once more.
    await agent.waitForRequest("transcribe", uploads + 2, 30000);
  } finally {
    release();
  }
  await waitForNotes(ann, before + 1);
  await settled();
  assert.equal((await notesOf(ann)).length, before + 1);
});

test("A's recording while A signs out and B signs in: B gets nothing, A the note once signed in again", async () => {
  const { before, uploads, release } = await handedOverAndHeld();
  try {
    await switchUser(bob);
  } finally {
    release();
  }
  // The transcript arrives while B is signed in: it is kept for A, and nothing is saved.
  await session.waitFor(`return Object.keys(localStorage).some((key) =>
    key.startsWith("recording_progress:") && JSON.parse(localStorage.getItem(key)).transcript)`, 20000);
  assert.equal((await storedHandovers()).length, 1);
  assert.equal((await notesOf(bob)).length, 0);
  assert.equal((await notesOf(ann)).length, before);
  await switchUser(ann);
  await waitForNotes(ann, before + 1);
  await settled();
  assert.equal((await notesOf(ann)).length, before + 1);
  assert.equal((await notesOf(bob)).length, 0);
  assert.equal(agent.requests("transcribe").length, uploads + 1, "the kept transcript is not uploaded again");
});

test("A's recording finished while B is signed in shows B no placeholder; A gets the note", async () => {
  const { before, popup } = await recordingInPopup();
  await switchUser(bob);
  await session.switchTo(popup);
  await finishAndClose();
  // The pop-up's event reaches B's grid; nothing of A's recording shows there.
  for (const until = Date.now() + 2000; Date.now() < until; await sleep(100)) {
    assert.equal(await session.execute(placeholderTitles), null);
  }
  assert.equal((await storedHandovers()).length, 1);
  await switchUser(ann);
  await waitForNotes(ann, before + 1);
  await settled();
  assert.equal((await notesOf(bob)).length, 0);
});

test("FINISH and Stop while signed out are processed once the owner signs in", async () => {
  for (const end of ["FINISH", "Stop"]) {
    const uploads = agent.requests("transcribe").length;
    const { before, popup } = await recordingInPopup();
    await signOut();
    await session.switchTo(popup);
    if (end === "FINISH") await finishAndClose();
    else {
      await press(session, "Stop");
      // The pop-up keeps the stopped recording for its owner and tells nobody anything.
      await session.waitFor(`return Object.keys(localStorage).some((key) =>
        key.startsWith("audio_to_process:") && JSON.parse(localStorage.getItem(key)).stopped)`);
      await assert.rejects(alertText(session, 1000), /no such alert/);
    }
    assert.equal(agent.requests("transcribe").length, uploads, `nothing is uploaded after ${end} while signed out`);
    await switchUser(ann);
    await waitForNotes(ann, before + 1);
    await settled();
    assert.equal((await notesOf(ann)).length, before + 1);
    if (end === "Stop") {
      await session.switchTo(popup);
      await finishAndClose();
    }
  }
});

// The alerts both windows have shown since `keepAlerts`.
async function alertsOfBoth(popup) {
  const shown = [];
  for (const handle of [popup, main]) {
    await session.switchTo(handle);
    shown.push(...(await alertsShown(session)));
  }
  return shown;
}

// The pop-up's failure, told while another user is signed in and storage refuses its mark: the
// alert, which names the owner's file, waits until the owner is signed in again, in either window.
test("a failure's alert from the pop-up reaches only its owner, across a sign-out and another user's sign-in", async () => {
  const release = agent.holdOnce("transcribe", { status: 500, body: "refused" });
  const uploads = agent.requests("transcribe").length;
  const { popup } = await recordingInPopup();
  await keepAlerts(session);
  const path = await session.execute(`return JSON.parse(localStorage.getItem("recording_in_progress")).outputPath`);
  await press(session, "Stop");
  await session.switchTo(main);
  await keepAlerts(session);
  let filler = [];
  try {
    await agent.waitForRequest("transcribe", uploads + 1);
    await switchUser(bob);
    filler = await fillStorage(session);
    release();
    // Past the pop-up's grace for a failure, with time to spare.
    await sleep(8000);
    assert.deepEqual(await alertsOfBoth(popup), [], "an alert shown while another user is signed in");
  } finally {
    release();
    await session.switchTo(main);
    await freeStorage(session, filler);
  }
  await switchUser(ann);
  for (const until = Date.now() + 15000; (await alertsOfBoth(popup)).length === 0; await sleep(200)) {
    assert.ok(Date.now() < until, "the owner was not told");
  }
  await sleep(3000);
  const told = await alertsOfBoth(popup);
  assert.equal(told.length, 1, JSON.stringify(told));
  assert.match(told[0].text, /^Recording processing failed:/);
  assert.ok(told[0].text.includes(path.slice(path.lastIndexOf("/") + 1)), told[0].text);
  assert.equal(told[0].signedIn, ann.user.id);
  await settled();
  await session.switchTo(popup);
  await finishAndClose();
});

// The recorder refuses to act on a file it does not record, with a line; a hand-over of another
// file, not marked stopped, becomes its note while the recording goes on.
test("a stop, pause, resume or hand-over naming another file than the one recording is refused with a line, and the recording goes on", async () => {
  const { before, popup } = await recordingInPopup();
  const started = Date.now() - 1500;
  const path = await session.execute(`return JSON.parse(localStorage.getItem("recording_in_progress")).outputPath`);
  const other = `${path.slice(0, path.lastIndexOf("/"))}/mixed-audio-2020-01-01T00-00-00-000Z.mp3`;
  copyFileSync(path, other);
  const refusals = (action) =>
    driver.output().split("\n").filter((line) =>
      line === `⚠️ ${action} refused: ${other} is not the file being recorded, which goes on: ${path}`).length;
  await session.switchTo(main);
  for (const [command, action] of [["stop", "Stop"], ["pause", "Pause"], ["resume", "Resume"]]) {
    const { error } = await session.invoke(`${command}_desktop_recording`, { outputPath: other });
    assert.equal(error, `Failed to ${command} recording: another file is being recorded`);
    assert.equal(refusals(action), 1, driver.output());
  }
  await session.execute(
    `localStorage.setItem("audio_to_process:" + arguments[0], arguments[1])`,
    other.slice(other.lastIndexOf("/") + 1),
    JSON.stringify({ audioPath: other, noteTitle: "Note - 00:00:00", timestamp: Date.now() - 60000, userId: ann.user.id, holder: "main", leaseUntil: 0, stopped: false }),
  );
  await waitForNotes(ann, before + 1);
  assert.equal(refusals("Stop"), 2, "the main window's stop of the handed-over file was refused");
  assert.deepEqual(await session.invoke("get_recording_path"), { value: path });
  await session.switchTo(popup);
  assert.equal(await shown(session, "Stop"), true);
  await press(session, "Stop");
  const stopped = Date.now();
  await waitForNotes(ann, before + 2);
  await settled();
  const { seconds } = await decodeMp3(readFileSync(path), folder, "refusals.mp3");
  assert.ok(seconds > (stopped - started) / 1000 - 1.5, `the recording lasts ${seconds} s of ${(stopped - started) / 1000} s`);
  await session.switchTo(popup);
  await finishAndClose();
});
