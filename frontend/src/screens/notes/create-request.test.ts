import { describe, expect, it } from "vitest";
import { createRequest } from "./create-request";

describe("createRequest", () => {
  it.each([
    { title: "   ", content: "x", expected: { error: "Title is required" } },
    { title: "\t\n", content: "", expected: { error: "Title is required" } },
    {
      title: "  Plan  ",
      content: "  line one\n  line two \n",
      expected: { request: { title: "Plan", content: "line one\n  line two", color: "#FCA5A5" } },
    },
    { title: "Plan", content: "   \n ", expected: { request: { title: "Plan", color: "#FCA5A5" } } },
  ])("title $title and content $content", ({ title, content, expected }) => {
    // Strict: a blank content leaves no content key at all, not one holding undefined.
    expect(createRequest(title, content, "#FCA5A5")).toStrictEqual(expected);
  });
});
