import { describe, expect, it } from "vitest";
import { mergeClasses } from "./merge-classes";

describe("mergeClasses", () => {
  it.each([
    { values: ["px-2 py-1", "px-4"], joined: "py-1 px-4" },
    { values: ["size-9", "h-10 w-10"], joined: "size-9 h-10 w-10" },
    { values: ["h-9 rounded-md", "h-10"], joined: "rounded-md h-10" },
    { values: ["text-sm", false, null, undefined, "", "font-medium"], joined: "text-sm font-medium" },
    { values: [["a", ["b"]], { c: true, d: false }], joined: "a b c" },
    { values: ["bg-primary hover:bg-primary/90", "bg-[#11111198] hover:bg-[#111111d1]"], joined: "bg-[#11111198] hover:bg-[#111111d1]" },
    { values: ["text-sm", "text-destructive"], joined: "text-sm text-destructive" },
  ])("$values → $joined", ({ values, joined }) => {
    expect(mergeClasses(...values)).toBe(joined);
  });
});
