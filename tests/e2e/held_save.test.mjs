// A recording's note whose save the database holds back (the notes table locked by another
// session for longer than the page waits for a save) ends as one note, not two.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import { startAgentStandIn } from "./support/agent-stand-in.mjs";
import { button, keepMonitorsLive, openPopup, press } from "./support/recording.mjs";
import {
  agentApiKey,
  lockTable,
  register,
  startApp,
  storeSessionAndReload,
  uniqueName,
  waitForText,
} from "./support/session.mjs";

const transcript = "Stand-in transcript of the held save";
// Longer than the page's wait for a save (40 s) and its first look for the note before it saves
// again (60 s after the save began).
const lockHeldMs = 70000;
let agent;
let driver;
let session;
let stopMonitors;

before(async () => {
  stopMonitors = keepMonitorsLive();
  agent = await startAgentStandIn({ apiKey: agentApiKey });
  agent.script("transcribe", { body: { enhanced_text: transcript } });
  ({ driver, session } = await startApp({ agent }));
});

after(async () => {
  await session?.end();
  await driver?.stop();
  await agent?.close();
  stopMonitors?.();
});

test("FINISH while another session holds the notes table: one note once the lock goes", async () => {
  const name = uniqueName("held");
  const owner = await register(session, { username: name, email: `${name}@example.com`, password: "correct horse" });
  const main = await session.currentHandle();
  await storeSessionAndReload(session, { token: owner.token, user: JSON.stringify(owner.user) });
  await waitForText(session, "My Notes");
  const notes = async () => {
    const { value, error } = await session.invoke("get_notes", { token: owner.token, userId: owner.user.id });
    if (error) throw new Error(error);
    return value.filter((note) => note.content?.includes(transcript));
  };

  await openPopup(session);
  await press(session, "RECORD");
  await button(session, "Stop");
  await sleep(1500);
  const lock = await lockTable("notes", "SHARE");
  let released = false;
  try {
    const locked = Date.now();
    // With nothing left to do in it the pop-up may close before the click is answered.
    await press(session, "FINISH").catch((error) => {
      if (error.webdriver !== "no such window") throw error;
    });
    await session.switchTo(main);
    await sleep(lockHeldMs - (Date.now() - locked));
    assert.deepEqual(await notes(), [], "a note was saved while the table was locked");
    await lock.release();
    released = true;
  } finally {
    if (!released) await lock.release();
  }

  // Settled: the note is there and no window holds the recording any more.
  await session.waitFor(
    `return Object.keys(localStorage).every((key) => !key.startsWith("audio_to_process:"))`,
    120000,
  );
  assert.equal((await notes()).length, 1);
});
