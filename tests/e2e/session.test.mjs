import assert from "node:assert/strict";
import { rmSync } from "node:fs";
import { after, before, test } from "node:test";

import { appOrigin, startAgentStandIn } from "./support/agent-stand-in.mjs";
import {
  agentApiKey,
  bodyText,
  fieldValues,
  lockUsers,
  register,
  signIn,
  signUp,
  startApp,
  storedKeys,
  storedSession,
  storeSessionAndReload,
  uniqueName,
  waitForFrame,
  waitForText,
} from "./support/session.mjs";
import { tempFolder } from "./support/webdriver.mjs";

let agent;
let app;
let session;
const data = tempFolder("session");

const ada = {
  username: uniqueName("ada_"),
  email: `${uniqueName("ada")}@example.com`,
  password: "pw-s3cr3t-ada",
};

before(async () => {
  agent = await startAgentStandIn({ apiKey: agentApiKey });
  app = await startApp({ agent, data });
  session = app.session;
});

after(async () => {
  await app?.session.end();
  await app?.driver.stop();
  await agent?.close();
  rmSync(data, { recursive: true, force: true });
});

const link = (label) => session.elementWithText(label, "a");
const switchTo = async (label) => session.click(await session.elementWithText(label, "button"));

test("a first start shows the sign-in page with empty storage", async () => {
  await waitForText(session, "Enter your credentials to access your account");
  const text = await bodyText(session);
  for (const shown of ["Sign In", "Email or Username", "Password", "Don't have an account?"]) {
    assert.ok(text.includes(shown), shown);
  }
  assert.equal(await session.property(await session.element("#email"), "placeholder"), "Enter your email or username");
  assert.deepEqual(await storedKeys(session), []);
  assert.equal(await session.execute("return document.documentElement.classList.contains('dark')"), true);
});

test("signing up without a full name lands on the empty notes grid and sets up the collection", async () => {
  await switchTo("Sign Up");
  await signUp(session, ada);
  await waitForFrame(session);
  await waitForText(session, "No notes yet");

  const stored = await storedSession(session);
  const user = JSON.parse(stored.user);
  assert.ok(/^eyJ/.test(stored.token), "a session token is stored");
  assert.deepEqual(Object.keys(user), ["id", "email", "username", "full_name", "avatar_url", "is_verified", "is_active"]);
  assert.equal(user.full_name, null);
  ada.id = user.id;

  await agent.waitForRequest("create");
  assert.deepEqual(agent.requests().map((r) => r.route), ["check", "create"]);
  const [check, create] = agent.requests();
  assert.equal(check.path, `/opensearch/collection/check/${ada.id}`);
  assert.deepEqual(create.json, { user_id: ada.id });
  for (const sent of [check, create]) {
    assert.equal(sent.headers["x-api-key"], agentApiKey);
    assert.equal(sent.headers.origin, appOrigin);
  }
  const [preflight] = agent.preflights();
  assert.match(preflight.headers["access-control-request-headers"], /x-api-key/);
});

test("settings show the stored account, with no Full Name row when none was given", async () => {
  await session.click(await link("Settings"));
  await waitForText(session, "Account Settings");
  const text = await bodyText(session);
  for (const shown of ["Profile Information", "Username", ada.username, "Email Address", ada.email, "User ID", ada.id, "Active"]) {
    assert.ok(text.includes(shown), shown);
  }
  assert.ok(!text.includes("Full Name"));
  assert.ok(!text.includes("Verified"));
});

test("logout returns to the page last chosen; sign-in by user name works", async () => {
  await session.click(await link("Logout"));
  await waitForText(session, "Sign up to get started with Wexo.ai");
  assert.deepEqual(await storedKeys(session), []);

  agent.reset();
  await switchTo("Sign In");
  await signIn(session, ada.username, ada.password);
  await waitForFrame(session);
  await waitForText(session, "No notes yet");
  await agent.waitForRequest("create");

  await session.click(await link("Logout"));
  await waitForText(session, "Enter your credentials to access your account");
});

test("a wrong password, submitted by Enter, shows Invalid credentials and keeps the form filled", async () => {
  await session.type(await session.element("#email"), ada.email);
  await session.type(await session.element("#password"), "wrong-s3cr3t\uE007");
  await waitForText(session, "Invalid credentials");
  assert.deepEqual(await fieldValues(session, ["email", "password"]), { email: ada.email, password: "wrong-s3cr3t" });
  assert.deepEqual(await storedKeys(session), []);
});

test("a taken user name shows User already exists and keeps every field", async () => {
  await switchTo("Sign Up");
  const typed = { fullName: "<b>Ada</b> אדה 🙂", username: ada.username, email: "other@example.com", password: "pw-s3cr3t-2" };
  await signUp(session, typed);
  await waitForText(session, "User already exists");
  assert.deepEqual(await fieldValues(session, ["fullName", "username", "email", "password"]), typed);
});

test("markup, right-to-left text and emoji in a full name show as text", async () => {
  const fullName = `<img src=x onerror="window.hit=1">אדה & "Ada" 🙂`;
  await signUp(session, { fullName, username: uniqueName("rtl_"), email: `${uniqueName("rtl")}@example.com`, password: "pw-s3cr3t-3" });
  await waitForFrame(session);
  await session.click(await link("Settings"));
  await waitForText(session, "Full Name");
  assert.ok((await bodyText(session)).includes(fullName));
  assert.deepEqual(await session.execute("return [window.hit, document.querySelectorAll('main img').length]"), [null, 0]);
  await session.click(await link("Logout"));
  await switchTo("Sign In");
});

test("a damaged stored token or a stored user that is no user leads to sign-in and removes both keys", async () => {
  const { token, user } = await register(session, {
    username: uniqueName("bea_"),
    email: `${uniqueName("bea")}@example.com`,
    password: "pw-s3cr3t-4",
  });
  for (const stored of [
    { token: `${token.slice(0, -4)}AAAA`, user: JSON.stringify(user) },
    { token, user: "{not json" },
    { token, user: "null" },
    { token, user: "{}" },
    { token, user: JSON.stringify({ ...user, id: 5 }) },
  ]) {
    await storeSessionAndReload(session, stored);
    await waitForText(session, "Enter your credentials to access your account");
    assert.deepEqual(await storedKeys(session), [], String(stored.user).slice(0, 10));
  }
  // A token with no user stored at all keeps the session, and no screen has a user to show.
  await storeSessionAndReload(session, { token, user: null });
  await waitForFrame(session);
  await session.click(await link("Settings"));
  await waitForText(session, "User not found");
  await storeSessionAndReload(session, { token, user: JSON.stringify(user) });
  await waitForFrame(session);
  await session.click(await link("Logout"));
});

test("a stored user whose shown fields are not text still shows the settings screen", async () => {
  const { token, user } = await register(session, {
    username: uniqueName("eve_"),
    email: `${uniqueName("eve")}@example.com`,
    password: "pw-s3cr3t-6",
  });
  await storeSessionAndReload(session, { token, user: JSON.stringify({ ...user, username: { x: 1 }, full_name: [1] }) });
  await waitForFrame(session);
  await session.click(await link("Settings"));
  await waitForText(session, user.id);
  const shown = await bodyText(session);
  assert.ok(shown.includes("Account Settings") && shown.includes(user.email) && !shown.includes("Full Name"), shown);
  await session.click(await link("Logout"));
});

test("the loading state shows while the account is checked; an account gone meanwhile leads to sign-in", async () => {
  const { token, user } = await register(session, {
    username: uniqueName("cyd_"),
    email: `${uniqueName("cyd")}@example.com`,
    password: "pw-s3cr3t-5",
  });
  await session.execute(
    "localStorage.setItem('auth_token', arguments[0]); localStorage.setItem('user', arguments[1])",
    token,
    JSON.stringify(user),
  );
  const lock = await lockUsers(`DELETE FROM users WHERE id = '${user.id}';`);
  try {
    await session.call("POST", "/refresh", {});
    await waitForText(session, "Loading...");
    assert.ok(!(await bodyText(session)).includes("Sign In"));
  } finally {
    await lock.release();
  }
  await waitForText(session, "Enter your credentials to access your account");
  assert.deepEqual(await storedKeys(session), []);
});

test("a restart with the same storage finds the user still signed in", async () => {
  await signIn(session, ada.email, ada.password);
  await waitForFrame(session);
  const before = await storedSession(session);
  await app.session.end();
  await app.driver.stop();

  app = await startApp({ agent, data });
  session = app.session;
  await waitForFrame(session);
  assert.ok((await storedSession(session)).token === before.token, "the stored token is kept");
  assert.equal((await storedSession(session)).user, before.user);
  await waitForText(session, "No notes yet");
});
