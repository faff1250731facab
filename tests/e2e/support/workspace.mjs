// Helpers of the chat and connections tests: a signed-in user, the sidebar's views, typing and
// reading texts of the main window.
import { randomBytes } from "node:crypto";

// Signs a new user up through the bridge, stores the session as sign-up does and reloads into
// the signed-in frame. Answers the stored user record.
export async function signUp(session) {
  const name = `user${randomBytes(4).toString("hex")}`;
  const answer = await session.invoke("register", {
    request: { username: name, email: `${name}@example.com`, password: "pw-s3cr3t-long-enough" },
  });
  if (answer.error) throw new Error(`sign-up refused: ${answer.error}`);
  const { token, user } = answer.value;
  await session.execute(
    `localStorage.setItem("auth_token", arguments[0]);
     localStorage.setItem("user", JSON.stringify(arguments[1]));
     location.reload();`,
    token,
    user,
  );
  await session.waitFor(`return [...document.querySelectorAll("a")].some((a) => a.textContent === "Agents")`);
  return user;
}

// Chooses a sidebar entry by its label.
export async function openView(session, label) {
  await session.execute(
    `[...document.querySelectorAll("a")].find((a) => a.textContent === arguments[0]).click()`,
    label,
  );
}

export function typeInto(session, element, text) {
  return session.call("POST", `/element/${element}/value`, { text });
}

// A modifier stays held until the end of one typing call.
export const keys = { enter: "\uE007", shift: "\uE008", control: "\uE009", backspace: "\uE003" };

export function waitForText(session, text, timeout = 10000) {
  return session.waitFor(`return document.body.innerText.includes(arguments[0])`, timeout, text);
}

export function bodyText(session) {
  return session.execute("return document.body.innerText");
}

// Puts a text into a field as typing would, for characters the driver cannot type (emoji
// outside the basic plane).
export function fillField(session, selector, text) {
  return session.execute(
    `const field = document.querySelector(arguments[0]);
     const prototype = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
     Object.getOwnPropertyDescriptor(prototype, "value").set.call(field, arguments[1]);
     field.dispatchEvent(new Event("input", { bubbles: true }));`,
    selector,
    text,
  );
}
