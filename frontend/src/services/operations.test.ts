import { describe, expect, it } from "vitest";
import shell from "../shell-capabilities.json";
import { operations } from "./operations";

// The windows whose pages call each operation.
const callers: Record<keyof typeof operations, string[]> = {
  eventListen: ["main", "recording-popup"],
  eventUnlisten: ["main", "recording-popup"],
  pathResolveDirectory: ["main", "recording-popup"],
  webviewCreateWindow: ["main"],
  windowClose: ["recording-popup"],
  windowHoldClose: ["recording-popup"],
  windowPageState: ["main"],
  windowStartDragging: ["recording-popup"],
  openerOpenUrl: ["main", "recording-popup"],
};

const grantedTo = (window: string, operation: string) =>
  shell.capabilities.some(
    (capability) => capability.windows.includes(window) && Object.hasOwn(capability.operations, operation),
  );

describe("the shell operations the pages call", () => {
  it.each(Object.entries(operations))("grants %s to every window that calls it", (key, command) => {
    const operation = command.slice("plugin:".length);
    for (const window of callers[key as keyof typeof operations]) {
      expect(grantedTo(window, operation), `${window} calls ${command}`).toBe(true);
    }
  });
});
