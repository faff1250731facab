import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { drawingPacer } from "./use-paced-value";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

// Steps: "change", "cancel", or a number of milliseconds to wait. Each drawing takes `cost`
// milliseconds of the clock. Answers the times at which drawings began.
function drawings(cost: number, steps: ("change" | "cancel" | number)[]) {
  let now = 0;
  const began: number[] = [];
  const pacer = drawingPacer(
    () => {
      began.push(now);
      now += cost;
    },
    () => now,
  );
  for (const step of steps) {
    if (step === "change") pacer.changed();
    else if (step === "cancel") pacer.cancel();
    else {
      // One millisecond at a time, so that the clock reads each timer's own time.
      vi.advanceTimersByTime(0);
      for (let waited = 0; waited < step; waited++) {
        now += 1;
        vi.advanceTimersByTime(1);
      }
    }
  }
  return began;
}

describe("drawingPacer", () => {
  it.each<[string, number, ("change" | "cancel" | number)[], number[]]>([
    ["a change when idle is drawn in the next task", 0, ["change", 0], [0]],
    ["changes in one task are drawn once", 0, ["change", "change", "change", 0], [0]],
    ["a change after each drawing is drawn after each", 0, ["change", 5, "change", 5], [0, 5]],
    ["after a drawing of 10 ms the next waits 10 ms", 10, ["change", 0, "change", 9], [0]],
    ["after a drawing of 10 ms the next waits 10 ms, then draws", 10, ["change", 0, "change", 10], [0, 20]],
    [
      "changes while it waits are drawn once, after the wait",
      10,
      ["change", 0, "change", 3, "change", 3, "change", 20],
      [0, 20],
    ],
    ["a change long after a drawing is drawn in the next task", 10, ["change", 0, 50, "change", 0], [0, 60]],
    ["a cancelled change is not drawn", 0, ["change", "cancel", 20], []],
    ["a change after a cancel is drawn", 0, ["change", "cancel", "change", 0], [0]],
  ])("%s", (_name, cost, steps, expected) => {
    expect(drawings(cost, steps)).toEqual(expected);
  });
});
