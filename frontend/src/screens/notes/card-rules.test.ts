import { describe, expect, it } from "vitest";
import { cardLook, tagChips } from "./card-rules";

const fixedTexts = { card: "#1F2937", content: "#374151", muted: "#4B5563" };

describe("cardLook", () => {
  it.each([
    { color: null, background: "#FFFFFF", texts: undefined },
    { color: "", background: "#FFFFFF", texts: undefined },
    { color: "#FFFFFF", background: "#FFFFFF", texts: undefined },
    // Only the exact text counts as plain.
    { color: "#ffffff", background: "#ffffff", texts: fixedTexts },
    { color: "#E0F2FE", background: "#E0F2FE", texts: fixedTexts },
  ])("$color gives $background", ({ color, background, texts }) => {
    expect(cardLook(color)).toEqual({ background, ...(texts ? { texts } : {}) });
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
