import { expect, test } from "vitest";
import { elapsedHundredths, paused, resumed, startedStopwatch } from "./stopwatch";

test("follows wall-clock time and stands still while paused", () => {
  const start = startedStopwatch(1_000_000);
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
  expect(elapsedHundredths(startedStopwatch(5000), 4000)).toBe(0);
});
