// Calls and stored values that once ended the program or held every worker thread: each is
// answered with one clear text, and the other commands are answered meanwhile.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { closeSync, constants, openSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import { sql } from "./support/board.mjs";
import { register, uniqueName } from "./support/session.mjs";
import { Session, startDriver, tempFolder } from "./support/webdriver.mjs";

// Stands in for GitHub: accepts every connection and never answers.
const held = new Set();
const silent = createServer((socket) => {
  held.add(socket);
  socket.on("error", () => {});
  socket.on("close", () => held.delete(socket));
});

let driver;
let session;
let account;

before(async () => {
  await new Promise((resolve) => silent.listen(0, "127.0.0.1", resolve));
  driver = await startDriver({ WEXO_GITHUB_API_BASE_URL: `http://127.0.0.1:${silent.address().port}` });
  session = await Session.start(driver);
  const name = uniqueName("hostile");
  account = await register(session, { username: name, email: `${name}@example.com`, password: "pw-s3cr3t-hostile" });
});

after(async () => {
  for (const socket of held) socket.destroy();
  silent.close();
  await session?.end();
  await driver?.stop();
});

const notes = () => session.invoke("get_notes", { token: account.token, userId: account.user.id });

// Starts the calls in the page without waiting for them; `answers` tells what came back so far,
// `took` the milliseconds from each call to its answer.
async function startCalls(name, calls) {
  await session.execute(
    `const [name, calls] = arguments;
     window.__started = window.__started || {};
     window.__started[name] = calls.map(([command, args]) => {
       const call = { answer: null };
       const made = Date.now();
       const answered = (answer) => Object.assign(call, { answer, took: Date.now() - made });
       window.__wexo.invoke(command, args).then((value) => answered({ value }), (error) => answered({ error }));
       return call;
     });`,
    name,
    calls,
  );
  return {
    answers: () => session.execute("return window.__started[arguments[0]].map((call) => call.answer)", name),
    took: () => session.execute("return window.__started[arguments[0]].map((call) => call.took)", name),
    all: () => session.waitFor("return window.__started[arguments[0]].every((call) => call.answer) && window.__started[arguments[0]].map((call) => call.answer)", 60000, name),
  };
}

const base64url = (text) => Buffer.from(text).toString("base64url");

test("a stored value nested too deep is refused naming its column, and the program goes on", async () => {
  // The server parses so deep a value only with a larger stack, as another client may ask.
  sql(`INSERT INTO mcp_auth (user_id, provider, provider_user_id, access_token, provider_data)
       VALUES ('${account.user.id}', 'github', '1', 'unused',
               (left(set_config('max_stack_depth', '7680', true), 0) || repeat('[', 50000) || repeat(']', 50000))::jsonb)`);
  try {
    assert.deepEqual(await session.invoke("get_mcp_connections", { token: account.token, userId: account.user.id }), {
      error: 'Failed to fetch MCP connections: error decoding column "provider_data": invalid jsonb value: nested deeper than 256 levels',
    });
    assert.deepEqual(await notes(), { value: [] });
  } finally {
    sql(`DELETE FROM mcp_auth WHERE user_id = '${account.user.id}'`);
  }
  assert.deepEqual(await session.invoke("get_mcp_connections", { token: account.token, userId: account.user.id }), { value: [] });
});

test("oversized tokens and reads of pipes nobody writes are refused at once, and get_notes is answered", async () => {
  const folder = tempFolder("pipes");
  const pipes = Array.from({ length: 8 }, (_, i) => join(folder, `pipe-${i}.mp3`));
  for (const pipe of pipes) execFileSync("mkfifo", [pipe]);
  const keys = Array.from({ length: 100000 }, (_, i) => `"k${i}":0`).join(",");
  const token = `${base64url(`{"typ":"JWT","alg":"HS256",${keys}}`)}.${base64url("{}")}.c2lnbmF0dXJl`;
  try {
    const started = await startCalls("hostile", [
      ...Array.from({ length: 8 }, () => ["get_current_user", { token }]),
      ...pipes.map((path) => ["read_audio_file", { path }]),
    ]);
    assert.deepEqual(await notes(), { value: [] });
    assert.deepEqual(await started.all(), [
      ...Array(8).fill({ error: "JWT error: InvalidToken" }),
      ...Array(8).fill({ error: "Failed to read file: Invalid argument (os error 22)" }),
    ]);
  } finally {
    // A read that still waits for a writer is let go.
    for (const pipe of pipes) {
      try {
        closeSync(openSync(pipe, constants.O_WRONLY | constants.O_NONBLOCK));
      } catch {}
    }
    rmSync(folder, { recursive: true, force: true });
  }
});

test("token tests whose server never answers are each answered by their own time limit, and get_notes meanwhile", async () => {
  const started = await startCalls("silent", Array.from({ length: 16 }, () => ["test_mcp_connection", { provider: "github", accessToken: "ghp_s3cr3t_held" }]));
  // All are in flight at once, none waits its turn behind another.
  for (const until = Date.now() + 10000; held.size < 16 && Date.now() < until; ) await sleep(50);
  assert.equal(held.size, 16);
  const asked = Date.now();
  assert.deepEqual(await notes(), { value: [] });
  assert.ok(Date.now() - asked < 2000, `get_notes took ${Date.now() - asked} ms`);
  assert.deepEqual(await session.invoke("is_recording", {}), { value: false });
  assert.deepEqual(await started.answers(), Array(16).fill(null));

  for (const answer of await started.all()) assert.match(answer.error, /^Failed to test GitHub connection: ./);
  for (const took of await started.took()) assert.ok(took < 35000, `answered after ${took} ms`);
});
