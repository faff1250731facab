// Helpers of the chat and connections tests: a signed-in user, the sidebar's views and typing
// into the main window's fields.
import { register, storeSessionAndReload, uniqueName, waitForFrame } from "./session.mjs";

export { bodyText, waitForText } from "./session.mjs";

// Registers a new user through the bridge, stores the session as sign-up does and reloads into
// the signed-in frame. Answers the stored user record.
export async function signUp(session, prefix = "chat") {
  const name = uniqueName(prefix);
  const { token, user } = await register(session, {
    username: name,
    email: `${name}@example.com`,
    password: "pw-s3cr3t-long-enough",
  });
  await storeSessionAndReload(session, { token, user: JSON.stringify(user) });
  await waitForFrame(session);
  return user;
}

// Chooses a sidebar entry by its label.
export async function openView(session, label) {
  await session.execute(
    `[...document.querySelectorAll("a")].find((a) => a.textContent.trim() === arguments[0]).click()`,
    label,
  );
}

// Adds keys to what the field holds.
export function typeInto(session, element, text) {
  return session.call("POST", `/element/${element}/value`, { text });
}

export { keys } from "./webdriver.mjs";

// Puts a text into a text area as typing would, for characters the driver cannot type (emoji
// outside the basic plane).
export function fillTextArea(session, selector, text) {
  return session.execute(
    `const field = document.querySelector(arguments[0]);
     Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set.call(field, arguments[1]);
     field.dispatchEvent(new Event("input", { bubbles: true }));`,
    selector,
    text,
  );
}
