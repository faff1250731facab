// Many page calls held by a server that never answers, then answered together at their time
// limit, after answers of long non-Latin-1 text, while other calls go on: the program lives
// through every round and answers at once after it.
import assert from "node:assert/strict";
import net from "node:net";
import { after, before, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import { pagesOf, programOf } from "./support/processes.mjs";
import { Session, startDriver } from "./support/webdriver.mjs";

const rounds = 6;
const heldPerRound = 16;
// About 28 KB of text outside Latin-1 in each of these answers.
const longText = "☃ €".repeat(3500);

let github;
let held = [];
let driver;
let session;

before(async () => {
  // Takes every connection and never answers, as a GitHub that hangs would.
  github = net.createServer((socket) => held.push(socket));
  await new Promise((resolve) => github.listen(0, "127.0.0.1", resolve));
  driver = await startDriver({ WEXO_GITHUB_API_BASE_URL: `http://127.0.0.1:${github.address().port}` });
  session = await Session.start(driver);
  await session.waitFor("return !!window.__wexo");
});

after(async () => {
  await session?.end();
  await driver?.stop();
  for (const socket of held) socket.destroy();
  github?.close();
});

const programRuns = () => programOf(driver) !== undefined;

// An unrelated call, answered within 2 s, or the reason it was not.
async function answersAtOnce() {
  const call = session.invoke("greet", { name: "after the round" }).then(
    (answer) => answer.value ?? answer.error,
    (error) => `the driver failed: ${error.message}`,
  );
  return Promise.race([call, sleep(2000, "no answer within 2 s")]);
}

// Starts the calls in the page and keeps their outcomes there, since they outlast the driver's
// script limit.
const startHeld = (count) =>
  session.execute(
    `window.heldOutcomes = [];
     for (let i = 0; i < arguments[0]; i++) {
       window.__wexo.invoke("test_mcp_connection", { provider: "github", accessToken: "ghp_held_" + i })
         .then((value) => window.heldOutcomes.push({ value }), (error) => window.heldOutcomes.push({ error: String(error) }));
     }`,
    count,
  );

const longAnswers = () =>
  session.executeAsync(
    `const done = arguments[arguments.length - 1];
     Promise.all(Array.from({ length: 20 }, () => window.__wexo.invoke("greet", { name: arguments[0] })))
       .then((answers) => done(answers.map((answer) => answer.length)), (error) => done(String(error)));`,
    longText,
  );

test("rounds of held calls answered at their limit leave the program running and answering", async () => {
  for (let round = 1; round <= rounds; round++) {
    const lengths = await longAnswers();
    assert.ok(Array.isArray(lengths) && lengths.every((length) => length > longText.length), `round ${round}: ${lengths}`);
    await startHeld(heldPerRound);
    // Other calls meanwhile in every other round; the rest wait in silence.
    const until = Date.now() + 40_000;
    for (;;) {
      if (round % 2 === 0) await session.invoke("greet", { name: longText.slice(0, 100 * round) }).catch(() => {});
      const answered = await session.execute("return window.heldOutcomes.length").catch(() => -1);
      if (answered === heldPerRound || answered === -1 || Date.now() > until) break;
      await sleep(round % 2 === 0 ? 200 : 1000);
    }
    await sleep(500);
    assert.ok(programRuns(), `the program ended in round ${round}:\n${driver.output().split("\n").slice(-20).join("\n")}`);
    assert.equal(await answersAtOnce(), "Hello, after the round! You've been greeted from C++!", `round ${round}`);
    const outcomes = await session.execute("return window.heldOutcomes");
    assert.equal(outcomes.length, heldPerRound, `round ${round}: every held call is answered`);
    assert.ok(outcomes.every((outcome) => outcome.error !== undefined), `round ${round}: ${JSON.stringify(outcomes[0])}`);
  }
});

test("calls held while their page reloads or crashes are dropped when they are answered", async () => {
  await startHeld(heldPerRound);
  await session.call("POST", "/refresh", {});
  await session.waitFor("return !!window.__wexo");
  await startHeld(heldPerRound);
  for (const page of pagesOf(programOf(driver))) process.kill(page, "SIGKILL");
  await driver.waitForLine("⚠️ The page of window main crashed; loading it again");
  // Both pages' calls are answered at their limit, into pages that are gone.
  await sleep(33_000);
  assert.ok(programRuns(), `the program ended:\n${driver.output().split("\n").slice(-20).join("\n")}`);
});
