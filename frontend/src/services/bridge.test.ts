import { afterEach, describe, expect, it } from "vitest";
import { currentWindowLabel, invoke } from "./bridge";
import { installFakeBridge, removeFakeBridge } from "./test-bridge";

afterEach(removeFakeBridge);

describe("invoke", () => {
  it("resolves with the answer and passes the command and arguments", async () => {
    const { calls } = installFakeBridge(async () => "Hello, Ann!");
    await expect(invoke("greet", { name: "Ann" })).resolves.toBe("Hello, Ann!");
    expect(calls).toEqual([{ command: "greet", args: { name: "Ann" } }]);
  });

  it.each([
    ["a plain text", "Invalid token", "Invalid token"],
    ["an Error", new Error("Command nope not found"), "Command nope not found"],
    ["an object with a message", { message: "JWT error: expired" }, "JWT error: expired"],
    ["another value", 42, "42"],
  ])("rejects with the plain text when the bridge rejects with %s", async (_, raw, text) => {
    installFakeBridge(() => Promise.reject(raw));
    await expect(invoke("get_notes")).rejects.toBe(text);
  });

  it("rejects with a text when no bridge is present", async () => {
    await expect(invoke("greet")).rejects.toBe("The shell bridge is not available");
  });

  it("reads the window label from the bridge", () => {
    installFakeBridge(async () => null, "recording-popup");
    expect(currentWindowLabel()).toBe("recording-popup");
  });
});
