import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { after, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import { register, startApp, storeSessionAndReload, uniqueName, waitForText } from "./support/session.mjs";

let app;

after(async () => {
  await app?.session.end();
  await app?.driver.stop();
});

const childrenOf = (pid, name) =>
  execFileSync("ps", ["-o", "pid=,comm=", "--ppid", String(pid)])
    .toString()
    .split("\n")
    .map((line) => line.trim().split(/\s+/))
    .filter(([, comm]) => comm === name)
    .map(([child]) => Number(child));

// How often the program has found the user for a page's session check.
const found = (output, name) => output.split("\n").filter((line) => line.startsWith(`User found: ${name} `)).length;

test("a page whose process crashes is loaded again and finds its user signed in", async () => {
  app = await startApp();
  const { driver, session } = app;
  const name = uniqueName("crash");
  const auth = await register(session, { username: name, email: `${name}@example.com`, password: "pass1234" });
  await storeSessionAndReload(session, { token: auth.token, user: JSON.stringify(auth.user) });
  await waitForText(session, "My Notes");

  const [program] = childrenOf(driver.pid, "wexo-ai");
  const [page] = childrenOf(program, "WebKitWebProces");
  const before = found(driver.output(), name);
  process.kill(page, "SIGKILL");
  await driver.waitForLine("⚠️ The page of window main crashed; loading it again");
  for (let waited = 0; found(driver.output(), name) === before; waited += 100) {
    assert.ok(waited < 10000, `the page loaded again did not find its user:\n${driver.output()}`);
    await sleep(100);
  }
  assert.ok(childrenOf(program, "WebKitWebProces").some((pid) => pid !== page), "the page runs in a new process");
});
