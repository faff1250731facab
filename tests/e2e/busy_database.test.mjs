// FINISH while the database holds every database call: another session keeps the notes table
// locked against reads and the main page has many reads of the notes in flight. The recorder
// stops at once, the file is as long as the pop-up's clock said, the program answers other calls
// all along, and the recording becomes one note once the lock goes. The same with the program
// confined to two cores.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { chmodSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import { promisify } from "node:util";

import { startAgentStandIn } from "./support/agent-stand-in.mjs";
import { button, clockText, keepMonitorsLive, openPopup, press } from "./support/recording.mjs";
import { programOf } from "./support/processes.mjs";
import { agentApiKey, lockTable, register, storeSessionAndReload, uniqueName, waitForText } from "./support/session.mjs";
import { Session, binary, startDriver, tempFolder } from "./support/webdriver.mjs";

const run = promisify(execFile);
const transcript = "Stand-in transcript of the busy database";
const readsInFlight = 32;
const lockHeldMs = 90_000;
const downloads = join(process.env.HOME, "Downloads");

let agent;
let stopMonitors;
let folder;

before(async () => {
  stopMonitors = keepMonitorsLive();
  agent = await startAgentStandIn({ apiKey: agentApiKey });
  agent.script("transcribe", { body: { enhanced_text: transcript } });
  folder = tempFolder("busy");
});

after(async () => {
  await agent?.close();
  stopMonitors?.();
  rmSync(folder, { recursive: true, force: true });
});

const seconds = (clock) => clock.split(":").map(Number).reduce((sum, part, index) => sum + part * [60, 1, 0.01][index], 0);

const recordings = () => new Set(readdirSync(downloads).filter((name) => name.startsWith("mixed-audio-")));

// The program as the driver starts it, through a script that confines it to the given cores.
function confined(cores) {
  const script = join(folder, `wexo-ai-on-${cores}`);
  writeFileSync(script, `#!/bin/sh\nexec taskset -c ${cores} "${binary}" "$@"\n`);
  chmodSync(script, 0o755);
  return script;
}

// Answers within 2 s, or fails the test with what the program said last.
async function answersAtOnce(session, driver, moment) {
  const call = session.invoke("read_audio_file", { path: "/nonexistent" }).then((answer) => answer.error ?? "answered");
  const answer = await Promise.race([call, sleep(2000, null)]);
  assert.ok(answer, `no answer within 2 s ${moment}:\n${driver.output().split("\n").slice(-15).join("\n")}`);
}

async function finishWhileTheDatabaseHoldsItsCalls(program) {
  const driver = await startDriver({ WEXO_AGENT_BASE_URL: agent.url, WEXO_AGENT_API_KEY: agentApiKey });
  const session = await Session.start(driver, program);
  let lock;
  try {
    const name = uniqueName("busy");
    const owner = await register(session, { username: name, email: `${name}@example.com`, password: "correct horse" });
    const main = await session.currentHandle();
    await storeSessionAndReload(session, { token: owner.token, user: JSON.stringify(owner.user) });
    await waitForText(session, "My Notes", 30_000);
    const before = recordings();

    const popup = await openPopup(session);
    await press(session, "RECORD");
    await button(session, "Stop");
    const started = Date.now();
    lock = await lockTable("notes", "ACCESS EXCLUSIVE");
    await session.switchTo(main);
    await session.execute(
      `const [token, userId, count] = arguments;
       for (let i = 0; i < count; i++) window.__wexo.invoke("get_notes", { token, userId }).catch(() => {});`,
      owner.token,
      owner.user.id,
      readsInFlight,
    );
    await session.switchTo(popup);
    await sleep(3000 - (Date.now() - started));
    const shown = seconds(await clockText(session));
    const finished = Date.now();
    await press(session, "FINISH").catch((error) => {
      if (error.webdriver !== "no such window") throw error;
    });
    await session.switchTo(main);
    for (;;) {
      const { value } = await session.invoke("is_recording", {});
      if (value === false) break;
      assert.ok(Date.now() - finished < 1000, "the recorder still records 1 s after FINISH");
      await sleep(50);
    }
    const [file] = [...recordings()].filter((name) => !before.has(name));
    assert.ok(file, "no recording in the Downloads folder");
    const { stdout } = await run("soxi", ["-D", join(downloads, file)]);
    assert.ok(Math.abs(Number(stdout) - shown) <= 1, `the file lasts ${stdout.trim()} s, the clock showed ${shown} s`);

    while (Date.now() - finished < lockHeldMs) {
      await answersAtOnce(session, driver, `${Math.round((Date.now() - finished) / 1000)} s after FINISH`);
      await sleep(2000);
    }
    await lock.release();
    lock = undefined;
    await session.waitFor(
      `return Object.keys(localStorage).every((key) => !key.startsWith("audio_to_process:") && !key.startsWith("recording_in_progress"))`,
      120_000,
    );
    const { value: notes, error } = await session.invoke("get_notes", { token: owner.token, userId: owner.user.id });
    assert.equal(error, undefined);
    assert.equal(notes.filter((note) => note.content?.includes(transcript)).length, 1);
    assert.ok(programOf(driver), "the program ended");
    await answersAtOnce(session, driver, "after the lock went");
  } finally {
    await lock?.release();
    await session.end();
    await driver.stop();
  }
}

test("FINISH stops the recorder at once while database calls wait, and ends as one note", () =>
  finishWhileTheDatabaseHoldsItsCalls(binary));

test("the same with the program confined to two cores", () => finishWhileTheDatabaseHoldsItsCalls(confined("0,1")));
