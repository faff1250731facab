import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { noteService } from "./note.service";
import { installFakeBridge, removeFakeBridge } from "./test-bridge";

const stored = new Map<string, string>();
beforeEach(() => {
  stored.clear();
  globalThis.localStorage = {
    getItem: (key: string) => stored.get(key) ?? null,
    setItem: (key: string, value: string) => void stored.set(key, value),
    removeItem: (key: string) => void stored.delete(key),
  } as Storage;
});
afterEach(removeFakeBridge);

describe("noteService", () => {
  it("sends each command with the token stored at the time of the call", async () => {
    const { calls } = installFakeBridge(async (command) => command);
    stored.set("auth_token", "first");
    await noteService.getNotes("user_abc123");
    stored.set("auth_token", "second");
    await noteService.getNote(7, "user_abc123");
    await noteService.createNote("user_abc123", { title: "T", color: "#E5E7EB" });
    await noteService.updateNote("user_abc123", { id: 7, title: "U" });
    await noteService.deleteNote(7, "user_abc123");
    stored.delete("auth_token");
    await noteService.toggleFavorite(7, "user_abc123");
    expect(calls).toEqual([
      { command: "get_notes", args: { token: "first", userId: "user_abc123" } },
      { command: "get_note", args: { token: "second", noteId: 7, userId: "user_abc123" } },
      { command: "create_note", args: { token: "second", userId: "user_abc123", request: { title: "T", color: "#E5E7EB" } } },
      { command: "update_note", args: { token: "second", userId: "user_abc123", request: { id: 7, title: "U" } } },
      { command: "delete_note", args: { token: "second", noteId: 7, userId: "user_abc123" } },
      { command: "toggle_favorite", args: { token: null, noteId: 7, userId: "user_abc123" } },
    ]);
  });

  it("rejects with the plain native text, not an error object", async () => {
    installFakeBridge(() => Promise.reject(new Error("Invalid token")));
    await expect(noteService.getNotes("user_abc123")).rejects.toBe("Invalid token");
  });
});
