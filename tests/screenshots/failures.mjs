// Screenshots of what the screens show when the database goes away, of the create-note dialog
// with long content, of a title of one long word, and of the frame when drawing fails, written
// to WEXO_SHOTS (default /tmp/wexo-shots):
//   tests/support/services.sh xvfb-run -a env WEXO_BINARY=build/src/wexo-ai node tests/screenshots/failures.mjs
import { focusCard, keys, press } from "../e2e/support/board.mjs";
import { ownCluster } from "../e2e/support/cluster.mjs";
import { clickText, createNote, openCreateDialog, showView, typeInto, waitForText } from "../e2e/support/notes.mjs";
import { breakCardDates, breakFrameEntries, mendCardDates } from "../e2e/support/render-failures.mjs";
import { signIn } from "../e2e/support/session.mjs";
import { Session, startDriver } from "../e2e/support/webdriver.mjs";
import { fillTextArea, signUp } from "../e2e/support/workspace.mjs";
import { shoot } from "./shots.mjs";

const alerted = (session, text) => session.waitFor(`return document.querySelector("[role=alert]")?.textContent === arguments[0]`, 10000, text);

const cluster = await ownCluster();
const driver = await startDriver({ DATABASE_URL: cluster.url });
const session = await Session.start(driver);
try {
  await session.setRect({ width: 1440, height: 960 });
  const user = await signUp(session, "shots");
  const token = await session.execute(`return localStorage.getItem("auth_token")`);
  const word = "Supercalifragilisticexpialidocious".repeat(8);
  await createNote(session, token, user.id, { title: word, content: `${word}\nand a second line`, color: "#FDE68A" });
  await createNote(session, token, user.id, { title: "A plain note beside it", content: "Short." });
  for (const [title, status] of [["Plan trip", "backlog"], ["Book hotel", "this_week"]]) {
    await session.invoke("create_task", { token, userId: user.id, request: { title, status } });
  }
  await showView(session, "Tasks");
  await showView(session, "Home");
  await waitForText(session, "h3", "A plain note beside it");
  await shoot(session, "long-word-card");
  await clickText(session, "h3", word);
  await waitForText(session, "button", "Back to Notes");
  await shoot(session, "long-word-note-view");
  await clickText(session, "button", "Back to Notes");

  const content = Array.from({ length: 60 }, (_, line) => `Line ${line + 1} of a long note`).join("\n");
  await openCreateDialog(session);
  await typeInto(session, "#title", "A long note");
  await fillTextArea(session, "#content", content);
  await shoot(session, "dialog-long-content");
  await session.setRect({ width: 800, height: 420 });
  await shoot(session, "dialog-long-content-small");
  await session.execute(`document.querySelector("[data-slot=dialog-content] form").scrollTop = 1e6`);
  await shoot(session, "dialog-long-content-small-scrolled");
  await press(session, keys.escape);
  await session.setRect({ width: 1440, height: 960 });

  await breakCardDates(session);
  await showView(session, "Tasks");
  await showView(session, "Home");
  await waitForText(session, "h2", "Something went wrong");
  await shoot(session, "render-failure");
  await mendCardDates(session);
  await breakFrameEntries(session);
  await clickText(session, "a", "Tasks");
  await waitForText(session, "h2", "Something went wrong");
  await shoot(session, "render-failure-window");
  await clickText(session, "button", "Reload");
  await waitForText(session, "h1", "My Notes");

  await showView(session, "Tasks");
  await session.waitFor(`return !!document.querySelector("input[data-column=today]")`);
  await cluster.away(async () => {
    await typeInto(session, "input[data-column=today]", "Buy milk" + keys.enter);
    await alerted(session, "Failed to create task");
    await shoot(session, "board-add-failed");
    await focusCard(session, "Plan trip");
    await press(session, keys.space, keys.right, keys.space);
    await alerted(session, "Failed to save task positions");
    await shoot(session, "board-save-failed");
    await showView(session, "Home");
    await waitForText(session, "div", "Failed to load notes");
    await shoot(session, "notes-load-failed");
    await showView(session, "Tasks");
    await alerted(session, "Failed to load tasks");
    await shoot(session, "board-load-failed");
    await clickText(session, "a", "Logout");
    await signIn(session, user.username, "pw-s3cr3t-long-enough");
    await alerted(session, "Database query failed");
    await shoot(session, "sign-in-database-failed");
  });
} finally {
  await session.end();
  await driver.stop();
  cluster.remove();
}
