import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { expect, test } from "vitest";
import { nativeLimits, timeLimitRules } from "./time-limits";

test.each(timeLimitRules)("%s", (_, holds) => expect(holds).toBe(true));

// The native side's limits as its sources set them.
const source = (file: string) => readFileSync(resolve(__dirname, "../../../src", file), "utf8");
const ms = (text: string, pattern: RegExp, unit: number) => {
  const found = pattern.exec(text);
  if (!found) throw new Error(`not found: ${pattern}`);
  return Number(found[1]) * unit;
};

test("the native limits are those the native side keeps", () => {
  const recorder = source("windows_audio/windows_audio.h");
  const stopMs =
    ms(recorder, /pause_after_clear\{(\d+)\}/, 1) +
    ms(recorder, /poll_interval\{(\d+)\}/, 1) * ms(recorder, /int polls = (\d+);/, 1);
  expect({
    databaseWaitMs: ms(source("database/database.h"), /acquire_timeout = std::chrono::seconds\((\d+)\)/, 1000),
    commitLimitMs: ms(source("notes/notes.h"), /kCreateNoteBudget = std::chrono::seconds\((\d+)\)/, 1000),
    recorderSetupMs: ms(recorder, /setup_limit\{(\d+)\}/, 1),
    recorderStopMs: stopMs,
  }).toEqual(nativeLimits);
});
