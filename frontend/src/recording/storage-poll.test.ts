import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { KeyValueStore } from "../services/storage";
import { holdsRecordings } from "./records";
import { pollStorage } from "./storage-poll";

const intervalMs = 500;

describe("pollStorage", () => {
  let changes: EventTarget;
  let stored: boolean;
  let ticks: number[];
  const start = () =>
    pollStorage(() => ticks.push(Date.now()), () => stored, intervalMs, changes);
  const storageChange = () => changes.dispatchEvent(new Event("storage"));

  beforeEach(() => {
    vi.useFakeTimers({ now: 0 });
    changes = new EventTarget();
    stored = false;
    ticks = [];
  });
  afterEach(() => vi.useRealTimers());

  it("ticks an interval after it starts, then sleeps while nothing is stored", () => {
    start();
    vi.advanceTimersByTime(10_000);
    expect(ticks).toEqual([500]);
  });

  it("ticks at once when another window writes, asleep or awake, and every interval while a record stays", () => {
    start();
    vi.advanceTimersByTime(1200);
    stored = true;
    storageChange();
    vi.advanceTimersByTime(1000);
    // Awake, a change is taken at once too; the interval keeps its beat.
    vi.advanceTimersByTime(100);
    storageChange();
    vi.advanceTimersByTime(400);
    stored = false;
    vi.advanceTimersByTime(5000);
    expect(ticks).toEqual([500, 1200, 1700, 2200, 2300, 2700, 3200]);
  });

  it("wakes when asked, and after stop neither ticks nor wakes", () => {
    const poll = start();
    vi.advanceTimersByTime(600);
    poll.wake();
    expect(ticks).toEqual([500, 600]);
    stored = true;
    poll.wake();
    poll.stop();
    storageChange();
    poll.wake();
    vi.advanceTimersByTime(5000);
    expect(ticks).toEqual([500, 600, 600]);
  });
});

describe("holdsRecordings", () => {
  const storeOf = (keys: string[]): KeyValueStore => ({ read: () => "{}", write() {}, remove() {}, keys: () => keys });

  it.each([
    { keys: [], holds: false },
    { keys: ["auth_token", "user"], holds: false },
    { keys: ["auth_token", "recording_in_progress"], holds: true },
    { keys: ["audio_to_process:recording_20260105_090000.mp3"], holds: true },
    { keys: ["recording_started:a"], holds: true },
    { keys: ["recording_progress:a"], holds: true },
    { keys: ["recording_owner:a"], holds: true },
    { keys: ["note_created"], holds: true },
    { keys: ["audio_to_process_old", "user:a"], holds: false },
  ])("$keys: $holds", ({ keys, holds }) => {
    expect(holdsRecordings(storeOf(keys))).toBe(holds);
  });
});
