import { describe, expect, test } from "vitest";
import { elapsedHundredths, formatClock, paused, resumed } from "./clock";

describe("clock", () => {
  test.each([
    [0, "00:00:00"],
    [6542, "01:05:42"],
    [5999, "00:59:99"],
    [6000, "01:00:00"],
    [600000, "100:00:00"],
  ])("%i hundredths show as %s", (hundredths, text) => {
    expect(formatClock(hundredths)).toBe(text);
  });

  test("follows wall-clock time and stands still while paused", () => {
    const start = { startedAt: 1_000_000, pausedAt: null, pausedTotal: 0 };
    expect(elapsedHundredths(start, 1_000_000 + 65_429)).toBe(6542);

    const pausedAt10s = paused(start, 1_010_000);
    expect(elapsedHundredths(pausedAt10s, 1_050_000)).toBe(1000);
    expect(paused(pausedAt10s, 1_020_000)).toBe(pausedAt10s);

    const resumedAt40s = resumed(pausedAt10s, 1_040_000);
    expect(resumedAt40s.pausedTotal).toBe(30_000);
    expect(elapsedHundredths(resumedAt40s, 1_045_000)).toBe(1500);
    expect(resumed(resumedAt40s, 1_046_000)).toBe(resumedAt40s);
  });

  test("a clock set back never shows a negative time", () => {
    expect(elapsedHundredths({ startedAt: 5000, pausedAt: null, pausedTotal: 0 }, 4000)).toBe(0);
  });
});
