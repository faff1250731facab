// Helpers for the account and frame tests: the program started against the agent stand-in,
// the account forms, and the page's browser storage.
import { spawn } from "node:child_process";
import { createHmac, randomBytes } from "node:crypto";
import { readFileSync } from "node:fs";
import { join } from "node:path";

import { Session, startDriver } from "./webdriver.mjs";

export const agentApiKey = process.env.WEXO_AGENT_API_KEY ?? "agent-key-s3cr3t-e2e";

// Starts the program with the stand-in as its agent service; `data` reuses a data folder.
export async function startApp({ agent, data } = {}) {
  const driver = await startDriver(
    { WEXO_AGENT_BASE_URL: agent ? agent.url : "", WEXO_AGENT_API_KEY: agentApiKey },
    { data },
  );
  const session = await Session.start(driver);
  return { driver, session };
}

// A session token of the user that expired an hour ago, signed with the program's key: the
// environment's, or the one the program stored in its settings file at its first start.
export function expiredToken(userId) {
  const key =
    process.env.WEXO_TOKEN_SIGNING_KEY ??
    JSON.parse(readFileSync(join(process.env.XDG_CONFIG_HOME, "wexo-ai", "settings.json"), "utf8")).token_signing_key;
  const part = (value) => Buffer.from(JSON.stringify(value)).toString("base64url");
  const exp = Math.floor(Date.now() / 1000) - 3600;
  const text = `${part({ typ: "JWT", alg: "HS256" })}.${part({ sub: userId, email: `${userId}@example.com`, exp })}`;
  return `${text}.${createHmac("sha256", key).update(text).digest("base64url")}`;
}

export function uniqueName(prefix) {
  return `${prefix}${randomBytes(4).toString("hex")}`;
}

export const bodyText = (session) => session.execute("return document.body.innerText");

export async function waitForText(session, text, timeout = 10000) {
  await session.waitFor("return document.body.innerText.includes(arguments[0])", timeout, text);
}

// Types into a field; text beyond the keyboard's plane (emoji) is set as an input would set it,
// since the driver drops such characters.
export async function fill(session, css, text) {
  const field = await session.element(css);
  if (!/[\u{10000}-\u{10FFFF}]/u.test(text)) return session.type(field, text);
  await session.execute(
    `const field = arguments[0];
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, arguments[1]);
     field.dispatchEvent(new Event("input", { bubbles: true }));`,
    { "element-6066-11e4-a52e-4f735466cecf": field },
    text,
  );
}

export async function signUp(session, { fullName = "", username, email, password }) {
  await waitForText(session, "Create Account");
  for (const [id, value] of [["fullName", fullName], ["username", username], ["email", email], ["password", password]]) {
    await fill(session, `#${id}`, value);
  }
  await session.click(await session.elementWithText("Create Account", "button"));
}

export async function signIn(session, name, password) {
  await waitForText(session, "Enter your credentials to access your account");
  await session.type(await session.element("#email"), name);
  await session.type(await session.element("#password"), password);
  await session.click(await session.elementWithText("Sign In", "button"));
}

export async function fieldValues(session, ids) {
  const values = {};
  for (const id of ids) values[id] = await session.property(await session.element(`#${id}`), "value");
  return values;
}

// The signed-in frame shows its sidebar entries.
export async function waitForFrame(session) {
  await session.waitFor("return !!document.querySelector('[data-testid=sidebar-rail]')");
}

// Which of the two session keys are stored; tests compare this, so a failure never prints a token.
export const storedKeys = (session) =>
  session.execute("return ['auth_token', 'user'].filter((key) => localStorage.getItem(key) !== null)");

export const storedSession = (session) =>
  session.execute("return { token: localStorage.getItem('auth_token'), user: localStorage.getItem('user') }");

// Writes the two session keys (null removes one) and reloads the page.
export async function storeSessionAndReload(session, { token, user }) {
  await session.execute(
    `for (const [key, value] of [["auth_token", arguments[0]], ["user", arguments[1]]]) {
       if (value === null) localStorage.removeItem(key); else localStorage.setItem(key, value);
     }`,
    token,
    user,
  );
  await session.call("POST", "/refresh", {});
}

// Registers through the bridge, as the sign-up page would, and answers {token, user}.
export async function register(session, request) {
  const answer = await session.invoke("register", { request });
  if (answer.error) throw new Error(answer.error);
  return answer.value;
}

// Holds the users table locked in an open transaction until `release`, after running `sql`
// inside it; statements of the program that read the table wait meanwhile.
export const lockUsers = (sql = "") => lockTable("users", "ACCESS EXCLUSIVE", sql);

// Holds the table locked in the mode, from another session, in an open transaction until
// `release`, after running `sql` inside it.
export async function lockTable(table, mode, sql = "") {
  const psql = spawn("psql", ["-q", "-At", "-v", "ON_ERROR_STOP=1"], { stdio: ["pipe", "pipe", "pipe"] });
  let output = "";
  psql.stdout.on("data", (chunk) => (output += chunk));
  psql.stderr.on("data", (chunk) => (output += chunk));
  psql.stdin.write(`BEGIN; LOCK TABLE ${table} IN ${mode} MODE; ${sql} SELECT 'locked';\n`);
  while (!output.includes("locked")) {
    if (psql.exitCode !== null) throw new Error(`psql failed: ${output}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return {
    release: () =>
      new Promise((resolve) => {
        psql.once("exit", resolve);
        psql.stdin.end("COMMIT;\n");
      }),
  };
}
