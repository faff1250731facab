// Writes a screenshot of the session's window to WEXO_SHOTS (default /tmp/wexo-shots) once its
// animations have ended and its images are decoded.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

const folder = process.env.WEXO_SHOTS ?? "/tmp/wexo-shots";
mkdirSync(folder, { recursive: true });

export async function shoot(session, name, settle = 500) {
  // Endless animations (a pulse, a spinner) are not waited for.
  const finite = "document.getAnimations().every((a) => a.playState !== 'running' || a.effect?.getTiming().iterations === Infinity)";
  await session.waitFor(`return ${finite}`).catch(() => {});
  await session.executeAsync(
    "Promise.all([...document.images].map((image) => image.decode().catch(() => {}))).then(() => arguments[0]())",
  );
  await sleep(settle);
  const file = join(folder, `${name}.png`);
  writeFileSync(file, Buffer.from(await session.screenshot(), "base64"));
  console.log(file);
}
