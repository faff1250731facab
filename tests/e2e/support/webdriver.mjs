// A small W3C WebDriver client for the end-to-end tests: starts WebKitWebDriver on a free port
// and drives the program named by WEXO_BINARY through it. The driver asks for no credentials and
// a new session may start any executable, so the tests run in the network namespace of their own
// that services.sh makes, out of other accounts' reach.
import { spawn } from "node:child_process";
import { once } from "node:events";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import net from "node:net";
import { constants, tmpdir } from "node:os";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

export const binary = process.env.WEXO_BINARY;

// The driver's codes of the keys the tests press; a modifier stays held until the end of one
// typing call.
export const keys = {
  enter: "\uE007", escape: "\uE00C", space: " ", backspace: "\uE003", tab: "\uE004",
  shift: "\uE008", control: "\uE009", alt: "\uE00A",
  left: "\uE012", up: "\uE013", right: "\uE014", down: "\uE015",
};

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Folders made for the file's run, removed when it ends, pass or fail; a signal that ends it
// ends it through its exit, so that they go then too.
const made = [];
export function tempFolder(name) {
  const folder = mkdtempSync(join(tmpdir(), `wexo-e2e-${name}-`));
  made.push(folder);
  return folder;
}
process.once("exit", () => {
  for (const folder of made.splice(0)) {
    try {
      rmSync(folder, { recursive: true, force: true, maxRetries: 5 });
    } catch (error) {
      process.stderr.write(`cannot remove ${folder}: ${error.message}\n`);
    }
  }
});
for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"]) {
  process.once(signal, () => process.exit(128 + constants.signals[signal]));
}

// The output of every driver started here; when the file's tests fail, the program's last lines
// follow, and every line on a page process that ended.
const outputs = [];
process.once("exit", (status) => {
  if (status === 0) return;
  for (const output of outputs) {
    const lines = output().split("\n");
    const ended = lines.filter((line) => line.includes("⚠️ The page of window"));
    if (ended.length) process.stderr.write(`Page processes that ended:\n${ended.join("\n")}\n`);
    process.stderr.write(`The program's last lines:\n${lines.slice(-40).join("\n")}\n`);
  }
});

// Starts the driver; the program it launches inherits `env` on top of this process's variables.
// Each driver gets a fresh data folder, so web storage starts empty, unless `data` names one to
// reuse (a restart with the same storage); a given folder is left in place at stop.
export async function startDriver(env = {}, { data: given } = {}) {
  const port = await freePort();
  const data = given ?? tempFolder("data");
  mkdirSync(join(data, "cache"), { recursive: true });
  const child = spawn("WebKitWebDriver", [`--port=${port}`], {
    env: { ...process.env, MESA_SHADER_CACHE_DISABLE: "true", XDG_DATA_HOME: data, XDG_CACHE_HOME: join(data, "cache"), ...env },
    stdio: ["ignore", "pipe", "pipe"],
    // A group of its own, so that stopping it also ends a program it left behind.
    detached: true,
  });
  // The program inherits the driver's streams, so its lines are collected here.
  let output = "";
  child.stdout.on("data", (chunk) => (output += chunk));
  child.stderr.on("data", (chunk) => (output += chunk));
  outputs.push(() => output);
  const base = `http://127.0.0.1:${port}`;
  for (let attempt = 0; ; attempt++) {
    try {
      const answer = await fetch(`${base}/status`);
      if (answer.ok) break;
    } catch {
      if (attempt > 100) throw new Error("WebKitWebDriver did not start");
    }
    await sleep(100);
  }
  return {
    base,
    pid: child.pid,
    output: () => output,
    // Waits until the program has written the line.
    async waitForLine(line, timeout = 10000) {
      const until = Date.now() + timeout;
      while (!output.split("\n").includes(line)) {
        if (Date.now() > until) throw new Error(`no line ${JSON.stringify(line)} in:\n${output}`);
        await sleep(50);
      }
    },
    // Ends the driver, then whatever it started that is still running after a grace time: when a
    // page crashes the driver drops the session and the program stays, holding the driver's output
    // streams open.
    async stop() {
      child.kill();
      await new Promise((resolve) => (child.exitCode !== null ? resolve() : child.once("exit", resolve)));
      const released = Promise.all(
        [child.stdout, child.stderr].map((stream) => (stream.closed ? null : once(stream, "close"))),
      );
      if (!(await Promise.race([released.then(() => true), sleep(5000, false)]))) {
        process.kill(-child.pid, "SIGKILL");
        await released;
      }
      if (!given) rmSync(data, { recursive: true, force: true });
    },
  };
}

export class Session {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  // `args` follow --automation on the program's command line.
  static async start(driver, program = binary, args = []) {
    const answer = await request(driver.base, "POST", "/session", {
      capabilities: {
        alwaysMatch: {
          "webkitgtk:browserOptions": { binary: program, args: ["--automation", ...args] },
        },
      },
    });
    const session = new Session(driver.base, answer.sessionId);
    await session.call("POST", "/timeouts", { implicit: 3000, script: 20000 });
    return session;
  }

  call(method, path, body) {
    return request(this.base, method, `/session/${this.id}${path}`, body);
  }

  async end() {
    await request(this.base, "DELETE", `/session/${this.id}`).catch(() => {});
  }

  execute(script, ...args) {
    return this.call("POST", "/execute/sync", { script, args });
  }

  executeAsync(script, ...args) {
    return this.call("POST", "/execute/async", { script, args });
  }

  // Calls the bridge in the current window; answers {value} or {error} with the plain text.
  invoke(command, args) {
    return this.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.__wexo.invoke(arguments[0], arguments[1]).then(
         (value) => done({ value }), (error) => done({ error }));`,
      command,
      args,
    );
  }

  // Waits until the script answers a truthy value in the current window.
  async waitFor(script, timeout = 10000, ...args) {
    const until = Date.now() + timeout;
    for (;;) {
      const value = await this.execute(script, ...args).catch(() => undefined);
      if (value) return value;
      if (Date.now() > until) throw new Error(`timed out waiting for: ${script}`);
      await sleep(100);
    }
  }

  windowHandles() {
    return this.call("GET", "/window/handles");
  }

  currentHandle() {
    return this.call("GET", "/window");
  }

  switchTo(handle) {
    return this.call("POST", "/window", { handle });
  }

  // Switches to the window whose page answers `label` as its window label.
  async switchToLabel(label, timeout = 10000) {
    const until = Date.now() + timeout;
    for (;;) {
      for (const handle of await this.windowHandles()) {
        await this.switchTo(handle);
        const found = await this.execute("return window.__wexo && window.__wexo.metadata.windowLabel").catch(() => null);
        if (found === label) return handle;
      }
      if (Date.now() > until) throw new Error(`no window labelled ${label}`);
      await sleep(200);
    }
  }

  rect() {
    return this.call("GET", "/window/rect");
  }

  async element(css) {
    const found = await this.call("POST", "/element", { using: "css selector", value: css });
    return Object.values(found)[0];
  }

  // The first element whose text, with blanks trimmed, is `text`; `css` narrows the search.
  async elementWithText(text, css = "*") {
    const found = await this.call("POST", "/element", {
      using: "xpath",
      value: `//${css}[normalize-space(.)=${xpathLiteral(text)}]`,
    });
    return Object.values(found)[0];
  }

  async elements(css) {
    const found = await this.call("POST", "/elements", { using: "css selector", value: css });
    return found.map((element) => Object.values(element)[0]);
  }

  click(element) {
    return this.call("POST", `/element/${element}/click`, {});
  }

  // Replaces the field's text by typing `text` into it.
  async type(element, text) {
    await this.call("POST", `/element/${element}/clear`, {});
    if (text) await this.call("POST", `/element/${element}/value`, { text });
  }

  text(element) {
    return this.call("GET", `/element/${element}/text`);
  }

  property(element, name) {
    return this.call("GET", `/element/${element}/property/${name}`);
  }

  // Moves the pointer to the element's centre, or to a point of the viewport.
  async moveTo(target) {
    const where = typeof target === "string"
      ? { origin: { "element-6066-11e4-a52e-4f735466cecf": target }, x: 0, y: 0 }
      : { origin: "viewport", ...target };
    await this.call("POST", "/actions", {
      actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" },
        actions: [{ type: "pointerMove", duration: 0, ...where }] }],
    });
  }

  setRect(rect) {
    return this.call("POST", "/window/rect", rect);
  }

  // The page as a Base64 PNG.
  screenshot() {
    return this.call("GET", "/screenshot");
  }

  // Clicks the element with a modifier key held (`keys.alt`, `keys.control`, `keys.shift`).
  async clickWith(element, key) {
    const origin = { "element-6066-11e4-a52e-4f735466cecf": element };
    await this.call("POST", "/actions", {
      actions: [
        { type: "key", id: "keyboard", actions: [{ type: "keyDown", value: key }, { type: "pause", duration: 0 },
          { type: "pause", duration: 0 }, { type: "keyUp", value: key }] },
        { type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [
          { type: "pointerMove", origin, x: 0, y: 0 },
          { type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }, { type: "pause", duration: 0 }] },
      ],
    });
    await this.call("DELETE", "/actions");
  }
}

function xpathLiteral(text) {
  if (!text.includes('"')) return `"${text}"`;
  return `concat(${text.split('"').map((part) => `"${part}"`).join(`, '"', `)})`;
}

async function request(base, method, path, body) {
  const answer = await fetch(`${base}${path}`, {
    method,
    headers: body === undefined ? {} : { "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await answer.text();
  const parsed = text ? JSON.parse(text) : {};
  if (!answer.ok) {
    const error = new Error(`${method} ${path}: ${parsed.value?.error}: ${parsed.value?.message}`);
    error.webdriver = parsed.value?.error;
    throw error;
  }
  return parsed.value;
}
