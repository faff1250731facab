import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { downloads, World } from "./test-support/world";

// A stored record that cannot be used is logged once, however often the windows poll: a
// hand-over is then told to its owner once, or dropped when it names none; other records are
// left alone. The records beside it still work.

const file = "mixed-audio-2026-01-05T08-00-00-000Z.mp3";
const good = { audioPath: `${downloads}/${file}`, noteTitle: "Note - 08:00:02", timestamp: 1, userId: "ann" };
let errors: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  errors = vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

type Fate = "kept" | "dropped" | "told";

test.each<[string, string, string, string, Fate]>([
  ["not JSON", "audio_to_process:a.mp3", "{", "Error parsing audio_to_process:", "dropped"],
  ["JSON that is not a record", "audio_to_process:a.mp3", "[1]", "Error parsing audio_to_process:", "dropped"],
  ["a wrong field type", "audio_to_process:a.mp3", JSON.stringify({ ...good, timestamp: "1" }), "Error parsing audio_to_process:", "told"],
  ["an owner that is not a text", "audio_to_process:a.mp3", JSON.stringify({ ...good, userId: 7 }), "Error parsing audio_to_process:", "dropped"],
  ["a path outside Downloads", "audio_to_process:a.mp3", JSON.stringify({ ...good, audioPath: "/etc/passwd" }), "❌ Ignoring a hand-over whose path is not a recording in Downloads:", "kept"],
  ["a path climbing out of Downloads", "audio_to_process:a.mp3", JSON.stringify({ ...good, audioPath: `${downloads}/../${file}` }), "❌ Ignoring a hand-over whose path is not a recording in Downloads:", "kept"],
  ["an insert's progress that is not one", "audio_to_process:a.mp3", JSON.stringify({ ...good, document: "twice" }), "Error parsing audio_to_process:", "told"],
  ["a progress record without an owner", "recording_progress:a.mp3", JSON.stringify({ transcript: "x" }), "Error parsing recording_progress:", "kept"],
  ["a waiting reason that is not one", "recording_progress:a.mp3", JSON.stringify({ userId: "ann", waiting: 7 }), "Error parsing recording_progress:", "kept"],
  ["an alert that is not a text", "recording_progress:a.mp3", JSON.stringify({ userId: "ann", settledAt: 1, alert: {} }), "Error parsing recording_progress:", "kept"],
  ["an announcement without a title", "recording_started:a.mp3", JSON.stringify({ timestamp: 1 }), "Error parsing recording_started:", "kept"],
  ["an owner claim without a user", "recording_owner:a.mp3", JSON.stringify({ timestamp: 1 }), "Error parsing recording_owner:", "kept"],
])("%s is logged once; the record is %s", async (_, key, text, line, fate) => {
  const w = new World();
  await w.openMain();
  w.signIn("ann");
  w.seed("main", key, text);
  // A good hand-over beside it is still processed.
  w.native.files.set(good.audioPath, "whole");
  w.seed("main", `audio_to_process:${file}`, JSON.stringify(good));
  await w.runUntil(() => w.notesOf("ann").length === 1, 60_000);
  await w.wait(10_000);

  expect(w.notesOf("ann")).toHaveLength(1);
  expect(w.storage.copies.main.get(key) ?? null).toBe(fate === "kept" ? text : null);
  expect(w.alerts.map((alert) => alert.text)).toEqual(
    fate === "told" ? [expect.stringContaining("The recording stays in your Downloads folder as a.mp3.")] : [],
  );
  const lines = errors.mock.calls.map((call: unknown[]) => call[0]);
  expect(lines.filter((logged: unknown) => logged === line)).toHaveLength(1);
  const dropped = "❌ Dropped a stored recording that cannot be read and names no owner:";
  expect(lines.filter((logged: unknown) => logged === dropped)).toHaveLength(fate === "dropped" ? 1 : 0);
  expect(w.pendingCalls()).toEqual([]);
});
