import { afterEach, describe, expect, it } from "vitest";
import { listen } from "./events";
import { installFakeBridge, removeFakeBridge } from "./test-bridge";

afterEach(removeFakeBridge);

describe("listen", () => {
  it("registers a callback, subscribes with its id and delivers messages", async () => {
    const { calls, callbacks } = installFakeBridge(async () => 7);
    const seen: unknown[] = [];
    await listen<string>("note-created", (message) => seen.push(message.payload));

    expect(calls).toEqual([
      { command: "plugin:event.listen", args: { event: "note-created", handler: 1 } },
    ]);
    callbacks.get(1)!({ event: "note-created", id: 7, payload: "n1" });
    expect(seen).toEqual(["n1"]);
  });

  it("unlisten drops the callback and unsubscribes once", async () => {
    const { calls, callbacks } = installFakeBridge(async () => 7);
    const unlisten = await listen("recording-started", () => {});
    await unlisten();
    await unlisten();

    expect(callbacks.size).toBe(0);
    expect(calls.slice(1)).toEqual([
      { command: "plugin:event.unlisten", args: { event: "recording-started", eventId: 7 } },
    ]);
  });

  it("a refused subscription leaves no callback behind and rejects with the text", async () => {
    const { callbacks } = installFakeBridge(() =>
      Promise.reject(new Error("Command plugin:event.listen not allowed by ACL")),
    );
    await expect(listen("note-created", () => {})).rejects.toBe(
      "Command plugin:event.listen not allowed by ACL",
    );
    expect(callbacks.size).toBe(0);
  });
});
