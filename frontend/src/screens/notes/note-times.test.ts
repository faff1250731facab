import { describe, expect, it } from "vitest";
import { wasUpdated } from "./note-times";

describe("wasUpdated", () => {
  it.each([
    { created_at: "2026-12-16T10:00:00.123456Z", updated_at: "2026-12-16T10:00:00.123456Z", updated: false },
    // Within the same minute the shown times are equal, but the change still shows.
    { created_at: "2026-12-16T10:00:00.123456Z", updated_at: "2026-12-16T10:00:05.5Z", updated: true },
  ])("$created_at / $updated_at: $updated", ({ updated, ...note }) => {
    expect(wasUpdated(note)).toBe(updated);
  });
});
