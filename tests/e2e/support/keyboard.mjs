// Moving through the page by keyboard, as a user without a pointer would.
import { keys } from "./webdriver.mjs";

// Presses one key, with Shift held when `shift` is set.
export async function pressKey(session, value, { shift = false } = {}) {
  const down = shift ? [{ type: "keyDown", value: keys.shift }] : [];
  const up = shift ? [{ type: "keyUp", value: keys.shift }] : [];
  await session.call("POST", "/actions", {
    actions: [{ type: "key", id: "keyboard", actions: [...down, { type: "keyDown", value }, { type: "keyUp", value }, ...up] }],
  });
  await session.call("DELETE", "/actions");
}

// Presses Tab (Shift+Tab with `back`) until `script`, given the focused element, answers true;
// answers how many presses it took, and fails after `most`.
export async function tabTo(session, script, { back = false, most = 30 } = {}) {
  for (let presses = 1; presses <= most; presses++) {
    await pressKey(session, keys.tab, { shift: back });
    if (await session.execute(`return (${script})(document.activeElement)`)) return presses;
  }
  throw new Error(`${most} presses of Tab never reached: ${script}`);
}

// Takes the focus off every control, so that the next Tab starts at the top of the page.
export const blur = (session) => session.execute("document.activeElement?.blur()");

export const focusedLabel = (session) => session.execute("return document.activeElement?.getAttribute('aria-label')");
