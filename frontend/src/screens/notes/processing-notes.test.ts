import { describe, expect, it } from "vitest";
import { withoutTitle, withTitle } from "./processing-notes";

describe("processing titles", () => {
  it("keeps insertion order and one entry per title", () => {
    let titles = withTitle([], "Note - 10:00:01");
    titles = withTitle(titles, "Note - 10:00:02");
    titles = withTitle(titles, "Note - 10:00:01");
    expect(titles).toEqual(["Note - 10:00:01", "Note - 10:00:02"]);
    expect(withoutTitle(titles, "Note - 10:00:01")).toEqual(["Note - 10:00:02"]);
  });

  it("answers the same list when nothing changes, so the grid is not drawn again", () => {
    const titles = ["a"];
    expect(withTitle(titles, "a")).toBe(titles);
    expect(withoutTitle(titles, "unknown")).toBe(titles);
  });
});
