import { beforeEach, describe, expect, test, vi } from "vitest";
import { writeAnnouncement, writeClaim, writeProgress, writeRecording } from "../../recording/records";
import { placeholderWaitMs } from "../../recording/time-limits";
import type { KeyValueStore } from "../../services/storage";
import {
  announceStarted,
  announceTitle,
  heardWaitMs,
  newReceiverState,
  receiverTick,
  removeTitle,
  type ReceiverState,
} from "./recording-receiver";

const downloads = "/home/ann/Downloads";
const file = (n: number) => `mixed-audio-2026-01-05T07-08-0${n}-000Z.mp3`;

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
const tick = (now: number, userId: string | null = "ann") => receiverTick(state, { store, now, userId });

// A recording announced and handed to the main window; null for one begun signed out.
function handedOver(n: number, title: string, at: number, userId: string | null) {
  writeAnnouncement(store, file(n), { noteTitle: title, timestamp: at, userId });
  writeRecording(store, file(n), { audioPath: `${downloads}/${file(n)}`, noteTitle: title, timestamp: at, userId, holder: "main" });
}

// A recording handed to the main window, which processes it for `userId`.
function processed(n: number, title: string, at: number, userId = "ann") {
  handedOver(n, title, at, userId);
  writeProgress(store, file(n), { userId });
}

beforeEach(() => {
  store = fakeStore();
  state = newReceiverState();
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  errors = vi.spyOn(console, "error").mockImplementation(() => {});
});

describe("placeholders", () => {
  test("the announcement shows a placeholder, which stays while its recording is processed", () => {
    writeAnnouncement(store, file(1), { noteTitle: "Note - 10:00:00", timestamp: 100, userId: "ann" });
    expect(tick(500)).toBe(false);
    expect(state.processingNotes).toEqual(["Note - 10:00:00"]);
    expect(store.data.size).toBe(0);

    processed(1, "Note - 10:00:00", 100);
    tick(1000);
    expect(state.processingNotes).toEqual(["Note - 10:00:00"]);
    // Being processed, the placeholder outlasts the wait for announced recordings.
    tick(1000 + placeholderWaitMs * 2);
    expect(state.processingNotes).toEqual(["Note - 10:00:00"]);
  });

  test("every recording being processed has one placeholder, oldest first, also on a grid mounted later", () => {
    processed(2, "Note - 10:00:02", 200);
    processed(1, "Note - 10:00:01", 100);
    tick(500);
    expect(state.processingNotes).toEqual(["Note - 10:00:01", "Note - 10:00:02"]);
    state = newReceiverState();
    tick(1000);
    expect(state.processingNotes).toEqual(["Note - 10:00:01", "Note - 10:00:02"]);
  });

  test("another user's recording shows no placeholder; a settled one neither", () => {
    processed(1, "Note - 10:00:01", 100, "bob");
    processed(2, "Note - 10:00:02", 100);
    writeProgress(store, file(2), { userId: "ann", settledAt: 400 });
    tick(500);
    expect(state.processingNotes).toEqual([]);
    // Bob's announcement waits for bob; the settled one's is dropped.
    expect(store.read(`recording_started:${file(1)}`)).not.toBeNull();
    expect(store.read(`recording_started:${file(2)}`)).toBeNull();
    state = newReceiverState();
    tick(1000, "bob");
    expect(state.processingNotes).toEqual(["Note - 10:00:01"]);
  });

  // The pop-up's event names only the title; storage tells whose recording it is.
  test.each([
    { stored: "nothing yet", write: () => {}, shown: false },
    { stored: "ann's recording", write: () => processed(1, "T", 100, "ann"), shown: true },
    { stored: "bob's recording", write: () => processed(1, "T", 100, "bob"), shown: false },
    { stored: "bob's announcement alone", write: () => writeAnnouncement(store, file(1), { noteTitle: "T", timestamp: 100, userId: "bob" }), shown: false },
    { stored: "the title for bob and for ann", write: () => (processed(1, "T", 100, "bob"), processed(2, "T", 200, "ann")), shown: true },
    { stored: "a recording begun signed out", write: () => handedOver(1, "T", 100, null), shown: true },
    {
      stored: "a recording begun signed out, claimed by bob",
      write: () => (handedOver(1, "T", 100, null), writeClaim(store, file(1), { userId: "bob", timestamp: 150 })),
      shown: false,
    },
  ])("the started event with $stored in storage: placeholder for ann $shown", ({ write, shown }) => {
    write();
    announceStarted(state, { store, now: 300, userId: "ann" }, "T");
    expect(state.processingNotes).toEqual(shown ? ["T"] : []);
    tick(400);
    expect(state.processingNotes).toEqual(shown ? ["T"] : []);
  });

  test.each([
    { then: "ann's announcement", write: () => writeAnnouncement(store, file(1), { noteTitle: "T", timestamp: 100, userId: "ann" }), at: 200, shown: ["T"] },
    { then: "bob's recording", write: () => processed(1, "T", 100, "bob"), at: 200, shown: [] },
    { then: "nothing, past the wait", write: () => {}, at: 100 + heardWaitMs, shown: ["T"] },
    { then: "a completion naming it", write: () => store.write("note_created", JSON.stringify({ noteTitle: "T", timestamp: 150 })), at: 200 + heardWaitMs, shown: [] },
  ])("an event heard before storage tells shows nothing yet; then $then: $shown", ({ write, at, shown }) => {
    announceStarted(state, { store, now: 100, userId: "ann" }, "T");
    tick(150);
    expect(state.processingNotes).toEqual([]);
    write();
    tick(at);
    tick(at + heardWaitMs);
    expect(state.processingNotes).toEqual(shown);
  });

  test("a title shown before storage told is withdrawn once storage tells it is another user's", () => {
    announceStarted(state, { store, now: 100, userId: "ann" }, "T");
    tick(100 + heardWaitMs);
    expect(state.processingNotes).toEqual(["T"]);
    processed(1, "T", 100, "bob");
    tick(200 + heardWaitMs);
    expect(state.processingNotes).toEqual([]);
  });

  test.each([
    { waits: "session" as const, shown: { T: "session" } },
    { waits: "database" as const, shown: { T: "database" } },
    { waits: undefined, shown: {} },
  ])("a recording that waits for the $waits tells so on its placeholder", ({ waits, shown }) => {
    processed(1, "T", 100);
    writeProgress(store, file(1), { userId: "ann", ...(waits && { waiting: waits }) });
    tick(200);
    expect(state.processingNotes).toEqual(["T"]);
    expect(state.waiting).toEqual(shown);
    // Another user's waiting recording tells nothing.
    tick(300, "bob");
    expect(state.waiting).toEqual({});
  });

  test("a recording the pop-up processes itself shows none", () => {
    writeRecording(store, file(1), {
      audioPath: `${downloads}/${file(1)}`,
      noteTitle: "Note - 10:00:01",
      timestamp: 100,
      userId: "ann",
      holder: "popup",
      leaseUntil: 30_100,
    });
    tick(500);
    expect(state.processingNotes).toEqual([]);
  });

  test("an announcement whose recording never arrives loses its placeholder after the wait", () => {
    writeAnnouncement(store, file(1), { noteTitle: "Note - 10:00:01", timestamp: 100, userId: "ann" });
    tick(500);
    announceTitle(state, "Note - 10:00:09", 600);
    tick(500 + placeholderWaitMs - 1);
    expect(state.processingNotes).toEqual(["Note - 10:00:01", "Note - 10:00:09"]);
    tick(500 + placeholderWaitMs);
    expect(state.processingNotes).toEqual(["Note - 10:00:09"]);
    tick(600 + placeholderWaitMs);
    expect(state.processingNotes).toEqual([]);
  });

  test("equal titles share one placeholder, and one removal ends it", () => {
    announceTitle(state, "Note - 10:00:01", 0);
    announceTitle(state, "Note - 10:00:01", 10);
    expect(state.processingNotes).toEqual(["Note - 10:00:01"]);
    expect(removeTitle(state, "Note - 10:00:01")).toBe(true);
    expect(removeTitle(state, "Note - 10:00:01")).toBe(false);
  });
});

describe("completions", () => {
  const completion = (fields: object) => store.write("note_created", JSON.stringify(fields));

  test("a newer completion drops its title and reloads once; older ones stay untouched", () => {
    announceTitle(state, "Note - 10:00:01", 0);
    completion({ noteTitle: "Note - 10:00:01", timestamp: 1000 });
    expect(tick(500)).toBe(true);
    expect(state.processingNotes).toEqual([]);
    expect(store.read("note_created")).toBeNull();

    for (const stale of [{ noteTitle: "x", timestamp: 1000 }, { noteTitle: "x", timestamp: 999 }, { noteTitle: "x" }]) {
      completion(stale);
      expect(tick(1000)).toBe(false);
      expect(store.read("note_created")).toBe(JSON.stringify(stale));
    }

    // A failed pipeline's completion counts as one; an unknown title only reloads.
    completion({ noteTitle: "Note - 11:11:11", timestamp: 2000, error: true });
    expect(tick(1500)).toBe(true);
  });

  test("a value that is not a record is reported once and left; the other keys still work", () => {
    store.write("note_created", "not json");
    store.write(`recording_started:${file(5)}`, "{");
    processed(1, "Note - 10:00:01", 100);
    for (const now of [500, 1000, 1500]) tick(now);
    expect(state.processingNotes).toEqual(["Note - 10:00:01"]);
    const lines = errors.mock.calls.map((call: unknown[]) => call[0]);
    expect(lines.filter((line: unknown) => line === "Error parsing note_created:")).toHaveLength(1);
    expect(lines.filter((line: unknown) => line === "Error parsing recording_started:")).toHaveLength(1);
    expect(store.read("note_created")).toBe("not json");
  });
});
