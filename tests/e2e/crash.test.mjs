import assert from "node:assert/strict";
import { after, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import { pagesOf, programOf } from "./support/processes.mjs";
import { register, startApp, storeSessionAndReload, uniqueName, waitForText } from "./support/session.mjs";

let app;

after(async () => {
  await app?.session.end();
  await app?.driver.stop();
});

// How often the program has found the user for a page's session check.
const found = (output, name) => output.split("\n").filter((line) => line.startsWith(`User found: ${name} `)).length;

test("a page whose process crashes is loaded again and finds its user signed in", async () => {
  app = await startApp();
  const { driver, session } = app;
  const name = uniqueName("crash");
  const auth = await register(session, { username: name, email: `${name}@example.com`, password: "pass1234" });
  await storeSessionAndReload(session, { token: auth.token, user: JSON.stringify(auth.user) });
  await waitForText(session, "My Notes");

  const program = programOf(driver);
  const [page] = pagesOf(program);
  const before = found(driver.output(), name);
  process.kill(page, "SIGKILL");
  await driver.waitForLine("⚠️ The page of window main crashed; loading it again");
  for (let waited = 0; found(driver.output(), name) === before; waited += 100) {
    assert.ok(waited < 10000, `the page loaded again did not find its user:\n${driver.output()}`);
    await sleep(100);
  }
  assert.ok(pagesOf(program).some((pid) => pid !== page), "the page runs in a new process");
});

test("a program killed by a fatal signal says so on its way out", async () => {
  const killed = await startApp();
  try {
    await killed.session.waitFor("return !!window.__wexo");
    const program = programOf(killed.driver);
    process.kill(program, "SIGSEGV");
    // Standard output and standard error are separate pipes of the driver here: the line is on both.
    const line = "💥 The program ends on signal SIGSEGV (11)";
    for (let waited = 0; killed.driver.output().split("\n").filter((l) => l === line).length < 2; waited += 100) {
      assert.ok(waited < 10000, `no line of the signal:\n${killed.driver.output()}`);
      await sleep(100);
    }
    for (let waited = 0; programOf(killed.driver) === program; waited += 100) {
      assert.ok(waited < 10000, "the program is still running");
      await sleep(100);
    }
  } finally {
    await killed.session.end();
    await killed.driver.stop();
  }
});
