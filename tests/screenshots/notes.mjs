// Screenshots of the notes screens under Xvfb, written to WEXO_SHOTS (default /tmp/wexo-shots):
//   tests/support/services.sh xvfb-run -a env WEXO_BINARY=build/src/wexo-ai node tests/screenshots/notes.mjs
import { setTimeout as sleep } from "node:timers/promises";

import {
  clearField,
  clickCss,
  clickText,
  createNote,
  openCreateDialog,
  signedInProgram,
  typeInto,
  waitForText,
} from "../e2e/support/notes.mjs";
import { blur, tabTo } from "../e2e/support/keyboard.mjs";
import { shoot } from "./shots.mjs";

const { driver, session, token, user } = await signedInProgram();
try {
  await shoot(session, "notes-empty", 700);
  const notes = [
    { title: "Plain card without a colour", content: "Kept in the theme's own text colours." },
    { title: "White card", content: "Exactly #FFFFFF counts as plain.", color: "#FFFFFF", tags: ["one", "two"] },
    {
      title: "Weekly planning call",
      content: "Agreed on the release date.\nSomeone books the room.\nDraft the notes for the team.\nA fourth line is cut.",
      color: "#E0F2FE",
      tags: ["voice-recording", "transcription", "team", "release", "q1"],
    },
    { title: "Groceries", color: "#BBF7D0" },
    { title: "A rather long title that runs over more than two lines of the card so that it is clamped", content: "Short.", color: "#FDE68A", tags: ["home"] },
    { title: "Ideas 💡 and עברית", content: "<b>not bold</b> & emoji 👋🏽", color: "#FBCFE8" },
  ];
  for (const note of notes) await createNote(session, token, user.id, note);
  const favourite = await createNote(session, token, user.id, { title: "Starred favourite", content: "Carries a star.", color: "#DDD6FE" });
  await session.invoke("toggle_favorite", { token, userId: user.id, noteId: favourite.id });
  await session.execute("location.reload()");
  await waitForText(session, "h3", "Groceries");
  await shoot(session, "notes-grid", 700);
  await blur(session);
  await tabTo(session, "(element) => element.closest('[data-note-card]')");
  await shoot(session, "notes-grid-focused-card", 300);
  await tabTo(session, "(element) => element.matches('[data-favorite-toggle]')", { most: 1 });
  await shoot(session, "notes-grid-focused-star", 300);

  await clickText(session, "h3", "Weekly planning call");
  await waitForText(session, "button", "Back to Notes");
  await clickCss(session, "[data-favorite-toggle]");
  await sleep(500);
  await shoot(session, "note-view", 700);
  await blur(session);
  await tabTo(session, "(element) => element.matches('[data-favorite-toggle]')");
  await shoot(session, "note-view-focused-star", 300);
  await clickText(session, "button", "Back to Notes");
  await waitForText(session, "h1", "My Notes");

  await openCreateDialog(session);
  await typeInto(session, "#title", "Meeting notes");
  await typeInto(session, "#content", "First line\uE007Second line");
  await clickCss(session, '[data-note-color="#BFDBFE"]');
  await shoot(session, "create-dialog", 700);
  await clearField(session, "#title");
  await typeInto(session, "#title", "   ");
  await clickCss(session, 'button[type="submit"]');
  await waitForText(session, "div", "Title is required");
  await shoot(session, "create-dialog-error", 700);
  await clickText(session, "button", "Cancel");

  // The placeholder card appears once the recording receiver hears of a started recording.
  await session.invoke("notify_recording_started", { noteTitle: "Note - 10:42:07" });
  try {
    await waitForText(session, "span", "Generating notes...", 3000);
    await shoot(session, "processing-card", 700);
  } catch {
    console.log("no placeholder card: the recording receiver is not in this build");
  }
} finally {
  await session.end();
  await driver.stop();
}
