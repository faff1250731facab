import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { chmodSync, mkdirSync, rmSync, statSync } from "node:fs";
import net from "node:net";
import { join } from "node:path";
import { test } from "node:test";

import { binary, tempFolder } from "./support/webdriver.mjs";

// Runs the program directly on the test's X display until it ends or has written `until`.
function runProgram(env, until) {
  const data = tempFolder("startup");
  const child = spawn(binary, [], {
    env: { ...process.env, XDG_DATA_HOME: data, XDG_CACHE_HOME: join(data, "cache"), ...env },
    stdio: ["ignore", "pipe", "pipe"],
  });
  const output = { stdout: "", stderr: "" };
  child.stdout.on("data", (chunk) => {
    output.stdout += chunk;
    if (until && output.stdout.includes(until)) child.kill();
  });
  child.stderr.on("data", (chunk) => (output.stderr += chunk));
  return new Promise((resolve) => child.on("exit", (status) => resolve({ status, ...output })));
}

const lines = (text) => text.split("\n").filter(Boolean);

test("with a reachable database the pool is made before anything else", async () => {
  const run = await runProgram({}, "Skipping migrations.");
  assert.deepEqual(lines(run.stdout).slice(0, 3), [
    "Connecting to database...",
    "Database connected successfully!",
    "Database schema already exists. Skipping migrations.",
  ]);
});

test("the web view's data and cache folders are the owner's alone", async () => {
  const home = tempFolder("folders");
  const data = join(home, "data", "com.zandorvick.wexo-ai");
  mkdirSync(data, { recursive: true, mode: 0o755 });
  chmodSync(data, 0o755);
  const cache = join(home, "cache", "com.zandorvick.wexo-ai");
  try {
    await runProgram({ XDG_DATA_HOME: join(home, "data"), XDG_CACHE_HOME: join(home, "cache") }, "Skipping migrations.");
    const mode = (path) => (statSync(path).mode & 0o777).toString(8);
    assert.deepEqual([mode(data), mode(cache)], ["700", "700"]);
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
});

test("an empty DATABASE_URL ends start-up with status 101 and the failure texts", async () => {
  const run = await runProgram({ DATABASE_URL: "" });
  assert.equal(run.status, 101);
  const [initialize, setup] = lines(run.stderr).filter((line) => line.startsWith("Failed to"));
  assert.match(initialize, /^Failed to initialize database: Failed to connect to database: .+/);
  const cause = initialize.slice("Failed to initialize database: ".length);
  assert.equal(
    setup,
    `Failed to setup app: error encountered during setup hook: Database initialization failed: ${cause}`,
  );
});

test("without a display the shell cannot run and start-up ends with status 101", async () => {
  const run = await runProgram({ DISPLAY: "", WAYLAND_DISPLAY: "" });
  assert.equal(run.status, 101);
  assert.match(run.stderr, /^error while running wexo-ai application: cannot open the display$/m);
  assert.equal(run.stdout, "");
});

test("a server that never answers ends start-up after the acquire time-out", { timeout: 90000 }, async () => {
  const sockets = [];
  const server = net.createServer((socket) => sockets.push(socket));
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  try {
    const started = Date.now();
    const run = await runProgram({
      DATABASE_URL: `postgresql://postgres@127.0.0.1:${server.address().port}/postgres`,
    });
    const waited = Date.now() - started;
    assert.equal(run.status, 101);
    assert.ok(sockets.length > 0, "the program never connected");
    assert.ok(waited >= 25000, `ended after ${waited} ms`);
    assert.deepEqual(lines(run.stdout), ["Connecting to database..."]);
    const failures = lines(run.stderr).filter((line) => line.startsWith("Failed to"));
    assert.equal(failures.length, 2);
    assert.match(failures[0], /^Failed to initialize database: Failed to connect to database: .+/);
    assert.match(failures[1], /^Failed to setup app: error encountered during setup hook: Database initialization failed: Failed to connect to database: /);
  } finally {
    for (const socket of sockets) socket.destroy();
    server.close();
  }
});
