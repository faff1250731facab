import { beforeEach, describe, expect, test, vi } from "vitest";
import { writeAudioToProcess, writeRecordingStarted } from "../../recording/handover";
import type { KeyValueStore } from "../../services/storage";
import {
  announceTitle,
  newReceiverState,
  placeholderWaitMs,
  receiverTick,
  removeTitle,
  type ReceiverState,
} from "./recording-receiver";

const downloads = "/home/ann/Downloads";
const file = (n: number) => `${downloads}/mixed-audio-2026-01-05T07-08-0${n}-000Z.mp3`;

function fakeStore(): KeyValueStore & { data: Map<string, string> } {
  const data = new Map<string, string>();
  return {
    data,
    read: (key) => data.get(key) ?? null,
    write: (key, text) => void data.set(key, text),
    remove: (key) => void data.delete(key),
    keys: () => [...data.keys()],
  };
}

let store: ReturnType<typeof fakeStore>;
let state: ReceiverState;
let errors: ReturnType<typeof vi.spyOn>;
const tick = (now: number, userId: string | null = "ann", downloadDir: string | null = downloads) =>
  receiverTick(state, { store, now, userId, downloadDir });

function handOver(id: string, title: string, at: number, userId: string | null = "ann", path = file(1)) {
  writeRecordingStarted(store, id, { noteTitle: title, timestamp: at, userId });
  writeAudioToProcess(store, id, { audioPath: path, noteTitle: title, timestamp: at + 200, userId });
}

beforeEach(() => {
  store = fakeStore();
  state = newReceiverState();
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  errors = vi.spyOn(console, "error").mockImplementation(() => {});
});

describe("hand-overs", () => {
  test("the announcement shows a placeholder, its recording is then processed once", () => {
    writeRecordingStarted(store, "100-a", { noteTitle: "Note - 10:00:00", timestamp: 100, userId: "ann" });
    expect(tick(500)).toEqual({ process: [], reload: false });
    expect(state.processingNotes).toEqual(["Note - 10:00:00"]);
    expect(store.data.size).toBe(0);

    writeAudioToProcess(store, "100-a", { audioPath: file(1), noteTitle: "Note - 10:00:00", timestamp: 300, userId: "ann" });
    expect(tick(1000).process).toEqual([{ audioPath: file(1), noteTitle: "Note - 10:00:00", userId: "ann" }]);
    expect(tick(1500).process).toEqual([]);
    expect(state.processingNotes).toEqual(["Note - 10:00:00"]);
    // Being processed, the placeholder outlasts the wait for announced recordings.
    tick(1000 + placeholderWaitMs * 2);
    expect(state.processingNotes).toEqual(["Note - 10:00:00"]);
    expect(store.data.size).toBe(0);
  });

  test("every hand-over that waited is processed, oldest first, each with one placeholder", () => {
    handOver("200-b", "Note - 10:00:02", 200, "ann", file(2));
    handOver("100-a", "Note - 10:00:01", 100, "ann", file(1));
    const { process } = tick(500);
    expect(process.map((taken) => taken.audioPath)).toEqual([file(1), file(2)]);
    expect(state.processingNotes).toEqual(["Note - 10:00:01", "Note - 10:00:02"]);
    expect(store.data.size).toBe(0);
    expect(tick(1000).process).toEqual([]);
  });

  test("another user's hand-over waits, with no placeholder, until that user signs in", () => {
    handOver("100-a", "Note - 10:00:01", 100, "bob");
    handOver("150-n", "Note - 10:00:03", 150, null);
    expect(tick(500).process).toEqual([]);
    expect(tick(1000, null).process).toEqual([]);
    expect(state.processingNotes).toEqual([]);
    expect(store.data.size).toBe(4);

    state = newReceiverState();
    expect(tick(1500, "bob").process).toEqual([{ audioPath: file(1), noteTitle: "Note - 10:00:01", userId: "bob" }]);
    expect(store.data.size).toBe(2);
  });

  test("hand-overs wait while the Downloads folder is unknown", () => {
    handOver("100-a", "Note - 10:00:01", 100);
    expect(tick(500, "ann", null).process).toEqual([]);
    expect(tick(1000).process).toHaveLength(1);
  });

  test.each([
    ["outside Downloads", "/etc/passwd"],
    ["not a recording file", `${downloads}/notes.txt`],
    ["climbing out of Downloads", `${downloads}/../mixed-audio-2026-01-05T07-08-01-000Z.mp3`],
  ])("a path %s is logged and dropped with its placeholder", (_, path) => {
    writeRecordingStarted(store, "100-a", { noteTitle: "Note - 10:00:01", timestamp: 100, userId: "ann" });
    tick(500);
    writeAudioToProcess(store, "100-a", { audioPath: path, noteTitle: "Note - 10:00:01", timestamp: 300, userId: "ann" });
    expect(tick(1000).process).toEqual([]);
    expect(state.processingNotes).toEqual([]);
    expect(store.data.size).toBe(0);
    expect(errors).toHaveBeenCalled();
  });

  test("an announcement whose recording never arrives loses its placeholder after the wait", () => {
    writeRecordingStarted(store, "100-a", { noteTitle: "Note - 10:00:01", timestamp: 100, userId: "ann" });
    tick(500);
    announceTitle(state, "Note - 10:00:09", 600);
    tick(500 + placeholderWaitMs - 1);
    expect(state.processingNotes).toEqual(["Note - 10:00:01", "Note - 10:00:09"]);
    tick(500 + placeholderWaitMs);
    expect(state.processingNotes).toEqual(["Note - 10:00:09"]);
    tick(600 + placeholderWaitMs);
    expect(state.processingNotes).toEqual([]);
  });
});

describe("completions", () => {
  const completion = (fields: object) => store.write("note_created", JSON.stringify(fields));

  test("a newer completion drops its title and reloads once; older ones stay untouched", () => {
    announceTitle(state, "Note - 10:00:01", 0);
    completion({ noteTitle: "Note - 10:00:01", timestamp: 1000 });
    expect(tick(500).reload).toBe(true);
    expect(state.processingNotes).toEqual([]);
    expect(store.read("note_created")).toBeNull();

    for (const stale of [{ noteTitle: "x", timestamp: 1000 }, { noteTitle: "x", timestamp: 999 }, { noteTitle: "x" }]) {
      completion(stale);
      expect(tick(1000).reload).toBe(false);
      expect(store.read("note_created")).toBe(JSON.stringify(stale));
    }

    // A failed pipeline's completion counts as one; an unknown title only reloads.
    completion({ noteTitle: "Note - 11:11:11", timestamp: 2000, error: true });
    expect(tick(1500).reload).toBe(true);
  });

  test("a value that is not a record is reported at every tick and the other keys still work", () => {
    store.write("note_created", "not json");
    store.write("audio_to_process:50-x", "null");
    store.write("recording_started:60-y", "{");
    handOver("100-a", "Note - 10:00:01", 100);
    expect(tick(500).process).toHaveLength(1);
    tick(1000);
    const lines = errors.mock.calls.map((call: unknown[]) => call[0]);
    expect(lines.filter((line: unknown) => line === "Error parsing note_created:")).toHaveLength(2);
    expect(lines.filter((line: unknown) => line === "Error parsing audio_to_process:")).toHaveLength(2);
    expect(lines.filter((line: unknown) => line === "Error parsing recording_started:")).toHaveLength(2);
    expect([...store.data.keys()].sort()).toEqual(["audio_to_process:50-x", "note_created", "recording_started:60-y"]);
  });

  test("equal titles share one placeholder, and one removal ends it", () => {
    announceTitle(state, "Note - 10:00:01", 0);
    announceTitle(state, "Note - 10:00:01", 10);
    expect(state.processingNotes).toEqual(["Note - 10:00:01"]);
    expect(removeTitle(state, "Note - 10:00:01")).toBe(true);
    expect(removeTitle(state, "Note - 10:00:01")).toBe(false);
  });
});
