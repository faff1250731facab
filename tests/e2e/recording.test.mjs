import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import { startAgentStandIn } from "./support/agent-stand-in.mjs";
import {
  acceptAlert,
  alertText,
  button,
  captureConsole,
  clockText,
  consoleLines,
  decodeMp3,
  downloadsFiles,
  keepMonitorsLive,
  makeSounds,
  openPopup,
  play,
  playLooped,
  powerSplit,
  press,
  shown,
  signUp,
} from "./support/recording.mjs";
import { Session, startDriver, tempFolder } from "./support/webdriver.mjs";

const transcript = "Stand-in transcript of the recording";
let agent;
let driver;
let session;
let main;
let sounds;
let folder;
let stopMonitors;
let user;

before(async () => {
  folder = tempFolder("recording");
  sounds = await makeSounds(folder);
  stopMonitors = keepMonitorsLive();
  agent = await startAgentStandIn();
  agent.script("transcribe", { body: { enhanced_text: transcript } });
  driver = await startDriver({ WEXO_AGENT_BASE_URL: agent.url, WEXO_AGENT_API_KEY: agent.apiKey });
  session = await Session.start(driver);
  main = await session.currentHandle();
  user = await signUp(session, "ann");
  await session.execute("location.reload()");
});

after(async () => {
  await session?.end();
  await driver?.stop();
  await agent?.close();
  stopMonitors?.();
});

// Notes of the signed-in user, read through the bridge from the main window.
async function notes() {
  await session.switchTo(main);
  const { value, error } = await session.invoke("get_notes", {
    token: await session.execute(`return localStorage.getItem("auth_token")`),
    userId: user.id,
  });
  if (error) throw new Error(error);
  return value;
}

test("RECORD, then Stop: the pop-up turns both sources into a transcribed note", async () => {
  await session.switchTo(main);
  const popup = await openPopup(session);
  await captureConsole(session);
  const stopTone = playLooped(sounds.tone);
  const stopSpeech = playLooped(sounds.speech, "micfeed");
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
  assert.ok(decoded.seconds > 3 && decoded.seconds < 8, `length ${decoded.seconds}`);
  const power = powerSplit(decoded.samples);
  assert.ok(power.tone > 1e-3, `the played tone is in the file: ${JSON.stringify(power)}`);
  assert.ok(power.other > 1e-4, `the speech is in the file: ${JSON.stringify(power)}`);

  const [insert] = await agent.waitForRequest("insert", 1, 20000);
  assert.equal(insert.json.user_id, user.id);
  assert.equal(insert.json.text, transcript);
  assert.equal(insert.json.metadata.type, "voice_recording");
  assert.equal(insert.json.metadata.source, "audio_transcription");

  const [note] = await notes();
  assert.match(note.title, /^Note - \d\d:\d\d:\d\d$/);
  assert.equal(note.content, transcript);
  assert.deepEqual(note.tags, ["voice-recording", "transcription"]);
  assert.equal(note.color, "#E0F2FE");
  assert.ok((await downloadsFiles()).length >= 1);
  await session.switchTo(popup);
});

test("a start that fails shows its alert in a dialog that can be answered", async () => {
  const popup = await session.switchToLabel("recording-popup");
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
    assert.equal(await session.execute(`return [...document.querySelectorAll("button")].find((b) => b.textContent === "RECORD").disabled`), false);
  } finally {
    await session.switchTo(main);
    await session.invoke("stop_desktop_recording");
  }
});
