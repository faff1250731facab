import { afterAll, beforeAll, describe, expect, test, vi } from "vitest";
import { storageKeys } from "../services/storage";
import { World } from "./test-world";
import { unseenLimitMs } from "./unseen-recording";

// The pop-up's window closed while it records, or its page ended another way: the recorder is
// stopped within a few seconds and the recording becomes one note of its owner. Each row runs
// in a world of both windows; at the end the owner has one note and at most one document,
// nobody else anything, and nothing records or waits.

const noop = () => {};
// From the pop-up's end to the recorder's stop, at the most: the unseen limit and a few polls.
const unseenStopMs = unseenLimitMs + 2000;

type Popup = NonNullable<World["popup"]>["recordings"];

interface Row {
  owner: string | null;
  signedIn?: string | null;
  // The pop-up is still open at the end, and how long its recording may run on after `script`.
  keepsPopup?: boolean;
  runsOnMs?: number;
  script(w: World, popup: Popup): Promise<void>;
  // Once the script has ended.
  after?(w: World): void;
}

const recordFor2s = async (w: World, popup: Popup) => {
  w.pressed ??= { userId: w.signedIn() };
  await w.act(() => popup.record());
  await w.wait(2000);
};
// RECORD pressed, its start not answered yet.
const pressRecord = (w: World, popup: Popup) => {
  w.pressed ??= { userId: w.signedIn() };
  w.start(() => popup.record());
};

// The pop-up's page goes while it records and a new one is loaded: the recording goes on, and
// FINISH in the new page ends it.
const goesOnUntilFinish = (disturb: (w: World) => void): Row => ({
  owner: "ann",
  runsOnMs: 20_000,
  async script(w, popup) {
    await recordFor2s(w, popup);
    disturb(w);
    await w.wait(20_000);
    expect(w.recorder.running).not.toBeNull();
    await w.act(() => w.popup!.recordings.finish(noop));
  },
});

const rows: Record<string, Row> = {
  "the window manager closes the pop-up while it records": {
    owner: "ann",
    async script(w, popup) {
      await recordFor2s(w, popup);
      w.requestPopupClose();
    },
  },
  "FINISH pressed before the start has answered": {
    owner: "ann",
    async script(w, popup) {
      pressRecord(w, popup);
      w.start(() => popup.finish(noop));
    },
  },
  "the window manager closes the pop-up before the start has answered": {
    owner: "ann",
    async script(w, popup) {
      pressRecord(w, popup);
      w.requestPopupClose();
    },
  },
  "FINISH pressed just after the start has answered": {
    owner: "ann",
    async script(w, popup) {
      pressRecord(w, popup);
      await w.step();
      w.start(() => popup.finish(noop));
    },
  },
  "FINISH pressed before a start that fails": {
    owner: null,
    async script(w, popup) {
      w.startFailures = 1;
      pressRecord(w, popup);
      w.start(() => popup.finish(noop));
    },
  },
  "the pop-up's page ends before the start has answered": {
    owner: "ann",
    async script(w, popup) {
      pressRecord(w, popup);
      await w.runUntil(() => w.pendingCalls().includes("popup:start_desktop_recording"), 5000);
      w.closePopup();
    },
  },
  "the pop-up's window goes while it records": {
    owner: "ann",
    async script(w, popup) {
      await recordFor2s(w, popup);
      w.closePopup();
    },
  },
  "the pop-up's web process ends twice while it records: the shell leaves it ended": {
    owner: "ann",
    async script(w, popup) {
      await recordFor2s(w, popup);
      w.crashPopup();
      await w.wait(2000);
      w.crashPopup();
    },
  },
  "the pop-up's web process ends while it records: the page loads again and FINISH ends it":
    goesOnUntilFinish((w) => w.crashPopup()),
  "an alert holds the pop-up when the window manager closes it": {
    owner: "ann",
    // The shell waits for the page to take the request first.
    runsOnMs: 3000,
    async script(w, popup) {
      await recordFor2s(w, popup);
      w.holdPopup(60_000);
      w.requestPopupClose();
    },
  },
  "the pop-up's window goes while it records for nobody; bob signs in": {
    owner: "bob",
    signedIn: null,
    async script(w, popup) {
      await recordFor2s(w, popup);
      w.closePopup();
      await w.wait(10_000);
      w.signIn("bob");
    },
  },
  "the pop-up's window goes while the recording's stored record cannot be read: stopped, the record dropped": {
    owner: null,
    async script(w, popup) {
      await recordFor2s(w, popup);
      w.storage.view("main").write(storageKeys.recordingInProgress, "{not json");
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
    async script(w, popup) {
      await recordFor2s(w, popup);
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
    async script(w, popup) {
      w.refusesWrite = (window, key) => window === "popup" && key === storageKeys.recordingInProgress;
      await expect(w.act(() => popup.record())).resolves.toBeUndefined();
      expect(w.recorded).toEqual([]);
    },
  },
};

function faults(w: World, owner: string | null, keepsPopup: boolean): string[] {
  const found = w.ownerFaults(owner, owner === null ? 0 : 1);
  if ((w.popup !== null) !== keepsPopup) found.push(keepsPopup ? "the pop-up closed" : "the pop-up stayed open");
  return found;
}

beforeAll(() => {
  for (const level of ["log", "warn", "error"] as const) vi.spyOn(console, level).mockImplementation(noop);
});
afterAll(() => vi.restoreAllMocks());

describe.each([0, 700])("storage copies meeting after %i ms", (lagMs) => {
  test.each(Object.entries(rows))("%s", async (_, row) => {
    const w = new World(lagMs);
    w.openMain();
    const signedIn = row.signedIn === undefined ? "ann" : row.signedIn;
    if (signedIn) w.signIn(signedIn);
    w.openPopup();
    await w.wait(1000);
    const { recordings } = w.popup!;
    await row.script(w, recordings);
    const ended = w.now;
    await w.runUntil(() => w.recorder.running === null, 60_000);
    expect(w.now - ended).toBeLessThanOrEqual(unseenStopMs + (row.runsOnMs ?? 0));
    await w.runUntil(w.quiet);
    row.after?.(w);
    expect(faults(w, row.owner, row.keepsPopup ?? false)).toEqual([]);
  });
});
