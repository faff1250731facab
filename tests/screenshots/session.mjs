// Screenshots of the account pages, the settings screen and the frame, for looking at by hand:
//   tests/support/services.sh xvfb-run -a env WEXO_BINARY=build/src/wexo-ai node tests/screenshots/session.mjs
// PNGs go to WEXO_SHOTS (default /tmp/wexo-shots).
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

import { startAgentStandIn } from "../e2e/support/agent-stand-in.mjs";
import { agentApiKey, signIn, signUp, startApp, uniqueName, waitForFrame, waitForText } from "../e2e/support/session.mjs";

const folder = process.env.WEXO_SHOTS ?? "/tmp/wexo-shots";
mkdirSync(folder, { recursive: true });

const agent = await startAgentStandIn({ apiKey: agentApiKey });
const { driver, session } = await startApp({ agent });

async function shot(name) {
  await session.waitFor("return !document.getAnimations().length");
  await session.executeAsync(
    "Promise.all([...document.images].map((image) => image.decode().catch(() => {}))).then(() => arguments[0]())",
  );
  await sleep(300);
  writeFileSync(join(folder, `${name}.png`), Buffer.from(await session.screenshot(), "base64"));
  console.log(join(folder, `${name}.png`));
}

const link = (label) => session.elementWithText(label, "a");
const user = { fullName: "Ada Lovelace", username: uniqueName("ada_"), email: `${uniqueName("ada")}@example.com`, password: "pw-s3cr3t-shots" };

try {
  await waitForText(session, "Enter your credentials to access your account");
  await shot("session-sign-in");
  await signIn(session, "nobody", "wrong-s3cr3t");
  await waitForText(session, "Invalid credentials");
  await shot("session-sign-in-refused");

  await session.click(await session.elementWithText("Sign Up", "button"));
  await shot("session-sign-up");
  await signUp(session, user);
  await waitForFrame(session);
  await shot("session-frame-closed");

  await session.moveTo(await session.element("[data-testid=sidebar-rail]"));
  await shot("session-frame-open");
  await session.moveTo({ x: 900, y: 400 });

  await session.click(await link("Settings"));
  await waitForText(session, "Account Settings");
  await session.click(await session.element("button[aria-label='Quick actions']"));
  await shot("session-settings-dock-open");

  await session.setRect({ width: 700, height: 800 });
  await session.waitFor("return window.innerWidth < 768");
  await shot("session-narrow-frame");
  await session.click(await session.element("[aria-label='Open menu']"));
  await shot("session-narrow-overlay");
  await session.click(await session.elementWithText("Logout", "*[@data-testid='sidebar-overlay']//a"));
  await waitForText(session, "Sign up to get started with Wexo.ai");
  await shot("session-narrow-sign-up");
} finally {
  await session.end();
  await driver.stop();
  await agent.close();
}
