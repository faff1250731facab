// Helpers of the notes tests: a signed-in program, notes made through the real commands, and
// elements found by their text.
import { randomBytes } from "node:crypto";
import { setTimeout as sleep } from "node:timers/promises";

import { leaveRail } from "./rail.mjs";
import { Session, startDriver } from "./webdriver.mjs";

const elementKey = "element-6066-11e4-a52e-4f735466cecf";

// Starts the program, registers a fresh user through the bridge and shows the notes grid.
export async function signedInProgram(env = {}) {
  const driver = await startDriver(env);
  const session = await Session.start(driver);
  await session.waitFor("return !!window.__wexo");
  const name = `notes${randomBytes(4).toString("hex")}`;
  const answer = await session.invoke("register", {
    request: { username: name, email: `${name}@example.org`, password: "correct horse" },
  });
  if (!answer.value) throw new Error(`register failed: ${answer.error}`);
  const { token, user } = answer.value;
  await session.execute(
    `localStorage.setItem("auth_token", arguments[0]);
     localStorage.setItem("user", JSON.stringify(arguments[1]));
     location.reload();`,
    token,
    user,
  );
  await waitForText(session, "h1", "My Notes");
  return { driver, session, token, user };
}

// Makes a note through the real command; answers the stored note.
export async function createNote(session, token, userId, request) {
  const answer = await session.invoke("create_note", { token, userId, request });
  if (!answer.value) throw new Error(`create_note failed: ${answer.error}`);
  return answer.value;
}

export async function storedNotes(session, token, userId) {
  return (await session.invoke("get_notes", { token, userId })).value;
}

const byText = `const [css, text] = arguments;
  return [...document.querySelectorAll(css)].find((e) => e.textContent.trim() === text) ?? null;`;

// Waits for the first element matching `css` whose trimmed text is `text`; answers its id.
export async function waitForText(session, css, text, timeout = 30000) {
  const until = Date.now() + timeout;
  for (;;) {
    const found = await session.execute(byText, css, text).catch(() => null);
    if (found) return found[elementKey];
    if (Date.now() > until) throw new Error(`no ${css} reading ${JSON.stringify(text)}`);
    await sleep(100);
  }
}

export async function clickText(session, css, text) {
  await session.click(await waitForText(session, css, text));
}

export async function clickCss(session, css) {
  await session.click(await session.element(css));
}

export async function typeInto(session, css, text) {
  await session.call("POST", `/element/${await session.element(css)}/value`, { text });
}

export async function clearField(session, css) {
  await session.call("POST", `/element/${await session.element(css)}/clear`, {});
}

export function texts(session, css) {
  return session.execute(`return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent)`, css);
}

// Switches the view through the sidebar entry of that label, leaving the rail narrow and still.
export async function showView(session, label) {
  await clickText(session, "a", label);
  await leaveRail(session);
}

export async function openCreateDialog(session) {
  const expanded = await session.execute(
    `return document.querySelector('[aria-label="Quick actions"]').getAttribute("aria-expanded")`,
  );
  if (expanded !== "true") await clickCss(session, '[aria-label="Quick actions"]');
  await clickText(session, "button", "Create Note");
  await waitForText(session, "h2", "Create New Note");
}

// The web view's confirmation dialog: waits for it and answers its text.
export async function promptText(session, timeout = 5000) {
  const until = Date.now() + timeout;
  for (;;) {
    try {
      return await session.call("GET", "/alert/text");
    } catch (error) {
      if (error.webdriver !== "no such alert" || Date.now() > until) throw error;
      await sleep(100);
    }
  }
}
