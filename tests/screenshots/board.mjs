// Screenshots of the task board under Xvfb, written to WEXO_SHOTS (default /tmp/wexo-shots):
//   tests/support/services.sh xvfb-run -a env WEXO_BINARY=build/src/wexo-ai node tests/screenshots/board.mjs

import { card, openBoard, pointerDragStart, pointerDrop, signUp } from "../e2e/support/board.mjs";
import { Session, startDriver } from "../e2e/support/webdriver.mjs";
import { shoot } from "./shots.mjs";

const driver = await startDriver();
const session = await Session.start(driver);
try {
  const user = await signUp(session, "shots");
  await openBoard(session);
  await shoot(session, "board-empty");

  const token = await session.execute(`return localStorage.getItem("auth_token")`);
  const tasks = [
    ["backlog", "Plan the spring release", 45],
    ["backlog", "A rather long task title that runs well past the width of its card", 20],
    ["backlog", "Party 🎉 for the team 👩‍👩‍👧", 90],
    ["this_week", "Review pull requests", 30, true],
    ["this_week", "מטלה בעברית", 15],
    ["this_week", "Write the board's notes", null],
    ["today", "Buy milk", 20, true],
    ["today", "Call Ann", 10],
    ["done", "Filed taxes", 60, true],
    ["done", "<b>Paid rent</b>", 5],
  ];
  // Listed newest first within equal positions, so create in reverse to read top to bottom.
  for (const [status, title, duration_minutes, done] of tasks.reverse()) {
    const { value } = await session.invoke("create_task", { token, userId: user.id, request: { title, status, duration_minutes } });
    if (done) await session.invoke("toggle_task_completion", { token, userId: user.id, taskId: value.id });
  }
  await openBoard(session);
  await shoot(session, "board");

  await pointerDragStart(session, "Call Ann", await card(session, "Review pull requests"));
  await shoot(session, "board-mid-drag");
  await pointerDrop(session);
} finally {
  await session.end();
  await driver.stop();
}
