import { expect, test } from "vitest";
import { formatClock } from "./clock";

test.each([
  [0, "00:00:00"],
  [6542, "01:05:42"],
  [5999, "00:59:99"],
  [6000, "01:00:00"],
  [600000, "100:00:00"],
])("%i hundredths show as %s", (hundredths, text) => {
  expect(formatClock(hundredths)).toBe(text);
});
