import { describe, expect, it } from "vitest";
import { contentFor, type View } from "./views";

describe("contentFor", () => {
  it.each<[View, number | null, string]>([
    ["home", null, "home"],
    ["search", null, "agents"],
    ["extensions", null, "extensions"],
    ["tasks", null, "tasks"],
    ["settings", null, "settings"],
    ["settings", 7, "note"],
    ["home", 0, "note"],
  ])("view %s with note %s shows %s", (view, note, content) => {
    expect(contentFor(view, note)).toBe(content);
  });
});
