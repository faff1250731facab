import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import {
  clearField,
  clickCss,
  clickText,
  createNote,
  openCreateDialog,
  promptText,
  showView,
  signedInProgram,
  storedNotes,
  texts,
  typeInto,
  waitForText,
} from "./support/notes.mjs";
import { blur, focusedLabel, pressKey, tabTo } from "./support/keyboard.mjs";
import { keys } from "./support/webdriver.mjs";
import { fillTextArea } from "./support/workspace.mjs";

let program;
let session;
let owner;

before(async () => {
  program = await signedInProgram();
  session = program.session;
  owner = { token: program.token, userId: program.user.id };
});

after(async () => {
  await session?.end();
  await program?.driver.stop();
});

const fieldValue = (css) => session.execute("return document.querySelector(arguments[0]).value", css);
const cardTitles = () => texts(session, "[data-note-card] h3");
const goHome = async () => {
  await showView(session, "Home");
  await waitForText(session, "h1", "My Notes");
};

// Drops every note of the user, so each test starts from an empty grid.
async function clearNotes() {
  for (const note of await storedNotes(session, owner.token, owner.userId)) {
    await session.invoke("delete_note", { ...owner, noteId: note.id });
  }
}

test("a note made from the dock on another view is listed, opened, starred and deleted", async () => {
  await clearNotes();
  await showView(session, "Tasks");
  await goHome();
  await waitForText(session, "p", "No notes yet");
  await waitForText(session, "p", "Click the + button to create your first note!");

  await showView(session, "Tasks");
  await openCreateDialog(session);
  await typeInto(session, "#title", "  Groceries  ");
  await typeInto(session, "#content", "   ");
  await clickCss(session, 'button[type="submit"]');
  await session.waitFor(`return !document.querySelector("[data-slot=dialog-content]")`);

  const [stored] = await storedNotes(session, owner.token, owner.userId);
  assert.deepEqual(
    { title: stored.title, content: stored.content, tags: stored.tags, color: stored.color },
    { title: "Groceries", content: null, tags: null, color: "#E5E7EB" },
  );

  await goHome();
  await clickText(session, "[data-note-card] h3", "Groceries");
  await waitForText(session, "button", "Back to Notes");
  await waitForText(session, "p", "No content");
  assert.equal(
    await session.execute(`return getComputedStyle(document.querySelector("[data-note-swatch]")).backgroundColor`),
    "rgb(229, 231, 235)",
  );
  const dateLine = () => session.execute(`return document.querySelector("h1").nextElementSibling.textContent`);
  assert.match(await dateLine(), /^Created [^]*$/);
  assert.doesNotMatch(await dateLine(), /Updated/);

  await clickCss(session, "[data-favorite-toggle]");
  await session.waitFor(`return document.querySelector("[data-favorite-toggle] svg").classList.contains("fill-current")`);
  await session.waitFor(`return document.querySelector("h1").nextElementSibling.textContent.includes("Updated ")`);
  const starred = (await session.invoke("get_note", { ...owner, noteId: stored.id })).value;
  assert.equal(starred.is_favorite, true);

  await clickCss(session, "[data-delete-note]");
  assert.equal(await promptText(session), "Are you sure you want to delete this note?");
  await session.call("POST", "/alert/dismiss", {});
  await waitForText(session, "h1", "Groceries");
  assert.equal((await storedNotes(session, owner.token, owner.userId)).length, 1);

  await clickCss(session, "[data-delete-note]");
  await promptText(session);
  await session.call("POST", "/alert/accept", {});
  await waitForText(session, "h1", "My Notes");
  await waitForText(session, "p", "No notes yet");
  assert.deepEqual(await storedNotes(session, owner.token, owner.userId), []);
});

test("the grid shows coloured and plain cards in creation order, and a card's star does not open it", async () => {
  await clearNotes();
  const made = [];
  for (const request of [
    { title: "Plain", content: "no colour" },
    { title: "White", color: "#FFFFFF", tags: ["one", "two"] },
    { title: "Recording", content: "transcript", color: "#E0F2FE", tags: ["a", "b", "c", "d", "e"] },
    { title: "Archived", color: "#FCA5A5" },
  ]) {
    made.push(await createNote(session, owner.token, owner.userId, request));
  }
  await session.invoke("update_note", { ...owner, request: { id: made[3].id, is_archived: true } });
  await showView(session, "Tasks");
  await goHome();
  await waitForText(session, "[data-note-card] h3", "Plain");

  const order = ["Archived", "Recording", "White", "Plain"];
  assert.deepEqual(await cardTitles(), order);
  const looks = await session.execute(`return [...document.querySelectorAll("[data-note-card]")].map((card) => ({
      background: getComputedStyle(card).backgroundColor,
      text: getComputedStyle(card.querySelector("h3")).color,
      chips: [...card.querySelectorAll(".flex-wrap span")].map((chip) => chip.textContent),
      bars: card.querySelectorAll(".space-y-2 > div").length,
    }))`);
  const dark = "rgb(31, 41, 55)";
  assert.deepEqual(looks, [
    { background: "rgb(252, 165, 165)", text: dark, chips: [], bars: 2 },
    { background: "rgb(224, 242, 254)", text: dark, chips: ["a", "b", "+3"], bars: 0 },
    { background: "rgb(255, 255, 255)", text: dark, chips: ["one", "two"], bars: 2 },
    { background: "rgb(255, 255, 255)", text: dark, chips: [], bars: 0 },
  ]);

  // The star of "White": the note turns favourite, the grid stays and keeps its order.
  await session.click(
    await session.execute(
      `return [...document.querySelectorAll("[data-note-card]")][2].querySelector("[data-favorite-toggle]")`,
    ).then((found) => Object.values(found)[0]),
  );
  await session.waitFor(`return [...document.querySelectorAll("[data-note-card]")][2].querySelector(".absolute")`);
  assert.equal(await session.execute(`return document.querySelector("h1").textContent`), "My Notes");
  assert.deepEqual(await cardTitles(), order);
  const white = (await session.invoke("get_note", { ...owner, noteId: made[1].id })).value;
  assert.equal(white.is_favorite, true);
});

test("markup characters, right-to-left text and emoji show as text", async () => {
  await clearNotes();
  const title = `<b>bold</b> & <i>"quotes"</i> שלום 👋🏽`;
  const content = `<img src=x onerror="document.title='hit'">\n  مرحبا   🧑‍🚀 &amp;`;
  await createNote(session, owner.token, owner.userId, { title, content, color: "#BFDBFE", tags: ["<tag>"] });
  await showView(session, "Tasks");
  await goHome();
  await waitForText(session, "[data-note-card] h3", title);
  assert.equal(await session.execute(`return document.querySelector("[data-note-card] p").textContent`), content);
  assert.equal(await session.execute(`return document.querySelector("[data-note-card] b, [data-note-card] img")`), null);

  await clickText(session, "[data-note-card] h3", title);
  await waitForText(session, "h1", title);
  const shown = await session.execute(`const body = document.querySelector(".whitespace-pre-wrap");
    return { text: body.textContent, markup: !!document.querySelector("main b, main img"), space: getComputedStyle(body).whiteSpace }`);
  assert.deepEqual(shown, { text: content, markup: false, space: "pre-wrap" });
  await waitForText(session, "span", "<tag>");
  assert.notEqual(await session.execute("return document.title"), "hit");
  await clickText(session, "button", "Back to Notes");
  await waitForText(session, "h1", "My Notes");
});

test("a refused call shows its fallback text and keeps what was typed", async () => {
  await clearNotes();
  const gone = await createNote(session, owner.token, owner.userId, { title: "Gone soon" });
  await showView(session, "Tasks");
  await goHome();
  await waitForText(session, "[data-note-card] h3", "Gone soon");
  // Deleted after the grid loaded: its card opens to the failure and the way back.
  await session.invoke("delete_note", { ...owner, noteId: gone.id });
  await clickText(session, "[data-note-card] h3", "Gone soon");
  await waitForText(session, "p", "Failed to load note");
  await clickText(session, "button", "Go Back");
  await waitForText(session, "p", "No notes yet");

  await openCreateDialog(session);
  await typeInto(session, "#title", "   ");
  await clickCss(session, 'button[type="submit"]');
  await waitForText(session, "[data-slot=dialog-content] div", "Title is required");

  // A token the native side refuses: every note command fails.
  await session.execute(`localStorage.setItem("auth_token", "not-a-token")`);
  await clearField(session, "#title");
  await typeInto(session, "#title", "Kept title");
  await typeInto(session, "#content", "Kept content");
  await clickCss(session, '[data-note-color="#FDE68A"]');
  await clickCss(session, 'button[type="submit"]');
  await waitForText(session, "[data-slot=dialog-content] div", "Failed to create note");
  assert.equal(await fieldValue("#title"), "Kept title");
  assert.equal(await fieldValue("#content"), "Kept content");

  // Closing only hides the dialog: the typed values, the colour and the error come back.
  await clickText(session, "button", "Cancel");
  await session.waitFor(`return !document.querySelector("[data-slot=dialog-content]")`);
  await showView(session, "Tasks");
  await showView(session, "Home");
  await waitForText(session, "div", "Failed to load notes");
  assert.equal(await session.execute(`return document.body.innerText.includes("No notes yet")`), false, "a failed load is no empty list");
  await openCreateDialog(session);
  assert.equal(await fieldValue("#title"), "Kept title");
  assert.equal(await fieldValue("#content"), "Kept content");
  await waitForText(session, "[data-slot=dialog-content] div", "Failed to create note");
  assert.equal(
    await session.execute(`return document.querySelector('[data-note-color="#FDE68A"]').className.includes("scale-110")`),
    true,
  );

  await session.execute(`localStorage.setItem("auth_token", arguments[0])`, owner.token);
  await clickCss(session, 'button[type="submit"]');
  await session.waitFor(`return !document.querySelector("[data-slot=dialog-content]")`);
  await waitForText(session, "[data-note-card] h3", "Kept title");
  const [created] = await storedNotes(session, owner.token, owner.userId);
  assert.deepEqual([created.content, created.color], ["Kept content", "#FDE68A"]);

  // After a success the dialog starts empty with the first colour.
  await openCreateDialog(session);
  assert.deepEqual([await fieldValue("#title"), await fieldValue("#content")], ["", ""]);
  assert.equal(
    await session.execute(`return document.querySelector('[data-note-color="#E5E7EB"]').className.includes("scale-110")`),
    true,
  );
  await clickText(session, "button", "Cancel");
  await session.waitFor(`return !document.querySelector("[data-slot=dialog-content]")`);

  // In the note view a refused star changes nothing; a refused delete shows its text.
  await clickText(session, "[data-note-card] h3", "Kept title");
  await waitForText(session, "button", "Back to Notes");
  await session.execute(`localStorage.setItem("auth_token", "not-a-token")`);
  await clickCss(session, "[data-favorite-toggle]");
  await clickCss(session, "[data-delete-note]");
  await promptText(session);
  await session.call("POST", "/alert/accept", {});
  await waitForText(session, "p", "Failed to delete note");
  await session.execute(`localStorage.setItem("auth_token", arguments[0])`, owner.token);
  const [kept] = await storedNotes(session, owner.token, owner.userId);
  assert.deepEqual([kept.title, kept.is_favorite], ["Kept title", false]);
  await clickText(session, "button", "Go Back");
  await waitForText(session, "[data-note-card] h3", "Kept title");
});

test("the dialog stays inside the window with long content, and Create Note is reached and pressed", async () => {
  await clearNotes();
  const content = Array.from({ length: 60 }, (_, line) => `Line ${line + 1} of a long note`).join("\n");
  const start = await session.rect();
  try {
    for (const size of [{ width: 1440, height: 960 }, { width: 800, height: 420 }]) {
      await session.setRect(size);
      await openCreateDialog(session);
      await typeInto(session, "#title", `Long at ${size.height}`);
      await fillTextArea(session, "#content", content);
      const look = await session.execute(`
        const panel = document.querySelector("[data-slot=dialog-content]").getBoundingClientRect();
        const field = document.querySelector("#content");
        const line = parseFloat(getComputedStyle(field).lineHeight);
        return { top: panel.top, bottom: panel.bottom, window: innerHeight,
                 lines: field.clientHeight / line, scrolls: field.scrollHeight > field.clientHeight };`);
      assert.ok(look.top >= 0 && look.bottom <= look.window, `the dialog stays inside the window: ${JSON.stringify(look)}`);
      assert.ok(look.scrolls && look.lines < 20, `the content field stops growing and scrolls: ${JSON.stringify(look)}`);
      // The driver's click scrolls the button into view and fails on one it cannot reach.
      await session.click(await session.elementWithText("Create Note", `button[@type="submit"]`));
      await session.waitFor(`return !document.querySelector("[data-slot=dialog-content]")`);
    }
  } finally {
    await session.setRect({ width: start.width, height: start.height });
    if (await session.execute(`return !!document.querySelector("[data-slot=dialog-content]")`)) await clickText(session, "button", "Cancel");
  }
  const stored = await storedNotes(session, owner.token, owner.userId);
  assert.deepEqual(stored.map((note) => [note.title, note.content]), [["Long at 420", content], ["Long at 960", content]]);
});

test("a title of one long word breaks inside its card and its note view", async () => {
  await clearNotes();
  const word = "Supercalifragilisticexpialidocious".repeat(12);
  await createNote(session, owner.token, owner.userId, { title: word, content: word });
  await showView(session, "Tasks");
  await goHome();
  await waitForText(session, "[data-note-card] h3", word);
  const card = await session.execute(`
    const card = document.querySelector("[data-note-card]");
    const title = card.querySelector("h3");
    return { card: card.getBoundingClientRect().width, column: card.parentElement.getBoundingClientRect().width,
             across: title.scrollWidth - title.clientWidth, clamped: title.scrollHeight > title.clientHeight,
             lines: Math.round(title.clientHeight / parseFloat(getComputedStyle(title).lineHeight)) };`);
  assert.ok(card.card <= card.column, `the card keeps to its column: ${JSON.stringify(card)}`);
  assert.deepEqual([card.across, card.clamped, card.lines], [0, true, 2], "the word breaks onto two lines, then is cut");

  await clickText(session, "[data-note-card] h3", word);
  await waitForText(session, "h1", word);
  const view = await session.execute(`
    const area = document.querySelector("h1").closest(".overflow-y-auto");
    return { across: area.scrollWidth - area.clientWidth, page: document.documentElement.scrollWidth - innerWidth,
             title: document.querySelector("h1").getBoundingClientRect().width, column: document.querySelector("h1").parentElement.getBoundingClientRect().width };`);
  assert.deepEqual([view.across, view.page], [0, 0], `nothing runs out sideways: ${JSON.stringify(view)}`);
  assert.ok(view.title <= view.column);
  await clickText(session, "button", "Back to Notes");
  await waitForText(session, "h1", "My Notes");
});

test("by keyboard: Tab reaches a card, Enter opens its note; the card's star shows on focus and Space toggles it", async () => {
  await clearNotes();
  await createNote(session, owner.token, owner.userId, { title: "Older note" });
  await createNote(session, owner.token, owner.userId, { title: "Keyboard note", color: "#BFDBFE" });
  await showView(session, "Tasks");
  await goHome();
  await waitForText(session, "[data-note-card] h3", "Keyboard note");
  await blur(session);

  await tabTo(session, "(element) => element.closest('[data-note-card]')");
  const focusedCard = `document.activeElement.closest("[data-note-card]")`;
  assert.equal(await session.execute(`return ${focusedCard}.querySelector("h3").textContent`), "Keyboard note");
  // The ring comes with the card's shadow transition.
  await session.waitFor(`return getComputedStyle(${focusedCard}).boxShadow.includes(" 0px 0px 0px 3px")`, 3000);

  await tabTo(session, "(element) => element.matches('[data-favorite-toggle]')", { most: 1 });
  assert.equal(await focusedLabel(session), "Add to favorites");
  assert.equal(await session.execute("return getComputedStyle(document.activeElement).opacity"), "1");
  await pressKey(session, keys.space);
  await session.waitFor(`return !!document.querySelector("[data-note-card] [aria-label='Remove from favorites']")`);

  await tabTo(session, "(element) => element.matches('h3 a') && element.textContent === 'Keyboard note'", { back: true });
  await pressKey(session, keys.enter);
  await waitForText(session, "h1", "Keyboard note");
  assert.deepEqual(
    await session.execute(`return [...document.querySelectorAll("[data-favorite-toggle], [data-delete-note]")].map((b) => b.getAttribute("aria-label"))`),
    ["Remove from favorites", "Delete note"],
  );
  await clickText(session, "button", "Back to Notes");
  await waitForText(session, "h1", "My Notes");
});
