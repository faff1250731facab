// Screenshots of the recording pop-up (idle, recording, paused; light and dark system scheme) and
// of a placeholder card in the notes grid, written to WEXO_SHOTS (default /tmp/wexo-shots):
//   tests/support/services.sh xvfb-run -a env WEXO_BINARY=build/src/wexo-ai node tests/screenshots/recording.mjs
import { setTimeout as sleep } from "node:timers/promises";

import { button, openPopup, press } from "../e2e/support/recording.mjs";
import { register, storeSessionAndReload, uniqueName, waitForText } from "../e2e/support/session.mjs";
import { Session, startDriver } from "../e2e/support/webdriver.mjs";
import { shoot } from "./shots.mjs";

for (const scheme of ["light", "dark"]) {
  const driver = await startDriver(scheme === "dark" ? { GTK_THEME: "Adwaita:dark" } : { GTK_THEME: "Adwaita" });
  const session = await Session.start(driver);
  try {
    const main = await session.currentHandle();
    const name = uniqueName("shots");
    const auth = await register(session, { username: name, email: `${name}@example.com`, password: "correct horse battery" });
    await storeSessionAndReload(session, { token: auth.token, user: JSON.stringify(auth.user) });
    await waitForText(session, "My Notes");
    await openPopup(session);
    await shoot(session, `popup-idle-${scheme}`, 700);
    await press(session, "RECORD");
    await button(session, "Pause");
    await sleep(1300);
    await shoot(session, `popup-recording-${scheme}`, 700);
    await press(session, "Pause");
    await button(session, "Resume");
    await shoot(session, `popup-paused-${scheme}`, 700);
    await session.invoke("stop_desktop_recording");

    // The main window is always dark: one placeholder card is enough.
    if (scheme === "dark") {
      await session.switchTo(main);
      await session.invoke("notify_recording_started", { noteTitle: "Note - 10:42:07" });
      await waitForText(session, "Generating notes...");
      await shoot(session, "placeholder-card", 700);
    }
  } finally {
    await session.end();
    await driver.stop();
  }
}
