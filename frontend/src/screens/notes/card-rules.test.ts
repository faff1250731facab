import { describe, expect, it } from "vitest";
import { cardLook, tagChips } from "./card-rules";

const fixedTexts = { card: "#1F2937", content: "#374151", muted: "#4B5563" };

describe("cardLook", () => {
  it.each([
    { color: null, background: "#FFFFFF" },
    { color: "", background: "#FFFFFF" },
    { color: "#FFFFFF", background: "#FFFFFF" },
    { color: "#E0F2FE", background: "#E0F2FE" },
  ])("$color gives $background with dark texts", ({ color, background }) => {
    expect(cardLook(color)).toEqual({ background, texts: fixedTexts });
  });
});

describe("tagChips", () => {
  it.each([
    { tags: ["a", "b", "c", "d", "e"], shown: ["a", "b"], more: 3 },
    { tags: ["a", "b"], shown: ["a", "b"], more: 0 },
    { tags: ["a"], shown: ["a"], more: 0 },
    { tags: [], shown: [], more: 0 },
    { tags: null, shown: [], more: 0 },
  ])("$tags shows $shown and counts $more more", ({ tags, shown, more }) => {
    expect(tagChips(tags)).toEqual({ shown, more });
  });
});
