import { describe, expect, it } from "vitest";
import { cardDate, wasUpdated } from "./note-times";

describe("wasUpdated", () => {
  it.each([
    { created_at: "2026-12-16T10:00:00.123456Z", updated_at: "2026-12-16T10:00:00.123456Z", updated: false },
    // Within the same minute the shown times are equal, but the change still shows.
    { created_at: "2026-12-16T10:00:00.123456Z", updated_at: "2026-12-16T10:00:05.5Z", updated: true },
  ])("$created_at / $updated_at: $updated", ({ updated, ...note }) => {
    expect(wasUpdated(note)).toBe(updated);
  });
});

describe("cardDate", () => {
  it.each([
    "2026-12-16T10:00:00.123456Z",
    // Either side of midnight and of a year's end, in UTC and with an offset.
    "2026-12-31T23:59:59.999Z",
    "2027-01-01T00:00:00Z",
    "2026-03-29T01:30:00+02:00",
    "1999-07-04T12:00:00Z",
    "not a time",
  ])("%s as toLocaleDateString() writes it", (updatedAt) => {
    expect(cardDate(updatedAt)).toBe(new Date(updatedAt).toLocaleDateString());
  });
});
