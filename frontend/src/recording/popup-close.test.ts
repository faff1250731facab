import { afterAll, beforeAll, describe, expect, test, vi } from "vitest";
import { storageKeys } from "../services/storage";
import { World } from "./test-support/world";
import { unseenLimitMs } from "./time-limits";

// The pop-up's window closed while it records, or its page ended another way: the recorder is
// stopped within a few seconds and the recording becomes one note of its owner. Each row runs
// in a world of both windows; at the end the owner has one note and at most one document,
// nobody else anything, and nothing records or waits.

// From the pop-up's end to the recorder's stop, at the most: the unseen limit and a few polls.
const unseenStopMs = unseenLimitMs + 2000;

interface Row {
  owner: string | null;
  signedIn?: string | null;
  // The pop-up is still open at the end, and how long its recording may run on after `script`.
  keepsPopup?: boolean;
  runsOnMs?: number;
  script(w: World): Promise<void>;
  // Once the script has ended.
  after?(w: World): void;
}

const recordFor2s = async (w: World) => {
  await w.press("record", true);
  await w.wait(2000);
};
// RECORD pressed, its start not answered yet.
const pressRecord = (w: World) => w.press("record");

// The pop-up's page goes while it records and a new one is loaded: the recording goes on, and
// FINISH in the new page ends it.
const goesOnUntilFinish = (disturb: (w: World) => unknown): Row => ({
  owner: "ann",
  runsOnMs: 20_000,
  async script(w) {
    await recordFor2s(w);
    await disturb(w);
    await w.wait(20_000);
    expect(w.native.recorder.path).not.toBeNull();
    await w.press("finish", true);
  },
});

const rows: Record<string, Row> = {
  "the window manager closes the pop-up while it records": {
    owner: "ann",
    async script(w) {
      await recordFor2s(w);
      w.requestPopupClose();
    },
  },
  "FINISH pressed before the start has answered": {
    owner: "ann",
    async script(w) {
      pressRecord(w);
      await w.press("finish");
    },
  },
  "the window manager closes the pop-up before the start has answered": {
    owner: "ann",
    async script(w) {
      pressRecord(w);
      w.requestPopupClose();
    },
  },
  "FINISH pressed just after the start has answered": {
    owner: "ann",
    async script(w) {
      pressRecord(w);
      await w.step();
      await w.press("finish");
    },
  },
  "FINISH pressed before a start that fails": {
    owner: null,
    async script(w) {
      w.native.startFailures = 1;
      pressRecord(w);
      await w.press("finish");
    },
  },
  "the pop-up's page ends before the start has answered": {
    owner: "ann",
    async script(w) {
      pressRecord(w);
      await w.runUntil(() => w.pendingCalls().includes("popup:start_desktop_recording"), 5000);
      w.closePopup();
    },
  },
  "the pop-up's window goes while it records": {
    owner: "ann",
    async script(w) {
      await recordFor2s(w);
      w.closePopup();
    },
  },
  "the pop-up's web process ends twice while it records: the shell leaves it ended": {
    owner: "ann",
    async script(w) {
      await recordFor2s(w);
      await w.crashPopup();
      await w.wait(2000);
      await w.crashPopup();
    },
  },
  "the pop-up's web process ends while it records: the page loads again and FINISH ends it":
    goesOnUntilFinish((w) => w.crashPopup()),
  "an alert holds the pop-up when the window manager closes it": {
    owner: "ann",
    // The shell waits for the page to take the request first.
    runsOnMs: 3000,
    async script(w) {
      await recordFor2s(w);
      w.holdPopup(60_000);
      w.requestPopupClose();
    },
  },
  "the pop-up's window goes while it records for nobody; bob signs in": {
    owner: "bob",
    signedIn: null,
    async script(w) {
      await recordFor2s(w);
      w.closePopup();
      await w.wait(10_000);
      w.signIn("bob");
    },
  },
  "the pop-up's window goes while the recording's stored record cannot be read: stopped, the record dropped": {
    owner: null,
    async script(w) {
      await recordFor2s(w);
      w.storage.areaOf("main").setItem(storageKeys.recordingInProgress, "{not json");
      w.closePopup();
    },
    after(w) {
      expect(w.storage.copies.main.get(storageKeys.recordingInProgress)).toBeUndefined();
    },
  },
  "the pop-up reloads while it records: the recording goes on until FINISH":
    goesOnUntilFinish((w) => w.reloadPopup()),
  "storage refuses the pop-up's hand-over: the pop-up closes, and the main window makes the note": {
    owner: "ann",
    async script(w) {
      await recordFor2s(w);
      w.refusesWrite = (window, key) => window === "popup" && key.startsWith(`${storageKeys.audioToProcess}:`);
      w.requestPopupClose();
    },
    after(w) {
      expect(w.alerts).toEqual([]);
    },
  },
  "storage refuses the record of RECORD: nothing records, and the pop-up says so": {
    owner: null,
    keepsPopup: true,
    async script(w) {
      w.refusesWrite = (window, key) => window === "popup" && key === storageKeys.recordingInProgress;
      await w.press("record", true);
      expect(w.native.recordings).toEqual([]);
    },
  },
};

// `owner`: the user whose one note the recording becomes; null: it becomes none.
function faults(w: World, owner: string | null, keepsPopup: boolean): string[] {
  const found = w.faults(owner === null);
  for (const recording of w.native.recordings) {
    if (owner !== null && recording.owner !== owner) found.push(`${recording.path} owned by ${recording.owner}`);
  }
  if ((w.popup !== null) !== keepsPopup) found.push(keepsPopup ? "the pop-up closed" : "the pop-up stayed open");
  return found;
}

beforeAll(() => {
  for (const level of ["log", "warn", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
});
afterAll(() => vi.restoreAllMocks());

describe.each([0, 700])("storage copies meeting after %i ms", (lagMs) => {
  test.each(Object.entries(rows))("%s", async (_, row) => {
    const w = new World(lagMs);
    await w.openMain();
    const signedIn = row.signedIn === undefined ? "ann" : row.signedIn;
    if (signedIn) w.signIn(signedIn);
    await w.openPopup();
    await w.wait(1000);
    await row.script(w);
    const ended = w.now;
    await w.runUntil(() => w.native.recorder.path === null, 60_000);
    expect(w.now - ended).toBeLessThanOrEqual(unseenStopMs + (row.runsOnMs ?? 0));
    await w.runUntil(w.quiet);
    row.after?.(w);
    expect(faults(w, row.owner, row.keepsPopup ?? false)).toEqual([]);
  });
});
