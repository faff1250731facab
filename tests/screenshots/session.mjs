// Screenshots of the account pages, the settings screen and the frame, for looking at by hand:
//   tests/support/services.sh xvfb-run -a env WEXO_BINARY=build/src/wexo-ai node tests/screenshots/session.mjs
// PNGs go to WEXO_SHOTS (default /tmp/wexo-shots).

import { startAgentStandIn } from "../e2e/support/agent-stand-in.mjs";
import { agentApiKey, signIn, signUp, startApp, uniqueName, waitForFrame, waitForText } from "../e2e/support/session.mjs";
import { blur, tabTo } from "../e2e/support/keyboard.mjs";
import { shoot } from "./shots.mjs";

const agent = await startAgentStandIn({ apiKey: agentApiKey });
const { driver, session } = await startApp({ agent });

const link = (label) => session.elementWithText(label, "a");
const user = { fullName: "Ada Lovelace", username: uniqueName("ada_"), email: `${uniqueName("ada")}@example.com`, password: "pw-s3cr3t-shots" };

try {
  await waitForText(session, "Enter your credentials to access your account");
  await shoot(session, "session-sign-in", 300);
  await signIn(session, "nobody", "wrong-s3cr3t");
  await waitForText(session, "Invalid credentials");
  await shoot(session, "session-sign-in-refused", 300);

  await session.click(await session.elementWithText("Sign Up", "button"));
  await shoot(session, "session-sign-up", 300);
  await signUp(session, user);
  await waitForFrame(session);
  await shoot(session, "session-frame-closed", 300);

  await session.moveTo(await session.element("[data-testid=sidebar-rail]"));
  await shoot(session, "session-frame-open", 300);
  await session.moveTo({ x: 900, y: 400 });

  await session.click(await link("Settings"));
  await waitForText(session, "Account Settings");
  await session.click(await session.element("button[aria-label='Quick actions']"));
  await shoot(session, "session-settings-dock-open", 1200); // the options enter over about a second

  await session.setRect({ width: 700, height: 800 });
  await session.waitFor("return window.innerWidth < 768");
  await shoot(session, "session-narrow-frame", 300);
  await blur(session);
  await tabTo(session, "(element) => element.getAttribute('aria-label') === 'Open menu'");
  await shoot(session, "session-narrow-menu-focused", 300);
  await session.click(await session.element("[aria-label='Open menu']"));
  await shoot(session, "session-narrow-overlay", 300);
  await session.click(await session.elementWithText("Logout", "*[@data-testid='sidebar-overlay']//a"));
  await waitForText(session, "Sign up to get started with Wexo.ai");
  await shoot(session, "session-narrow-sign-up", 300);
} finally {
  await session.end();
  await driver.stop();
  await agent.close();
}
