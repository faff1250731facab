import { describe, expect, test } from "vitest";
import type { RecordingOwnerRecord, RecordingProgressRecord } from "../services/storage";
import {
  isExpired,
  type Job,
  LeaseWatch,
  leaseRuns,
  mainWindowAction,
  monotonicSince,
  nextStep,
  type Session,
} from "./lifecycle";
import type { StoredRecording } from "./records";
import { leaseMarginMs, leaseMs, savingLookMs, settledKeepMs, stopLimitMs } from "./time-limits";

const downloads = "/home/ann/Downloads";
const now = 1_767_603_600_000;
const recording: StoredRecording = {
  id: "mixed-audio-2026-01-05T09-00-00-000Z.mp3",
  audioPath: `${downloads}/mixed-audio-2026-01-05T09-00-00-000Z.mp3`,
  noteTitle: "Note - 09:00:02",
  timestamp: now - 1000,
  userId: "ann",
  holder: "main",
  leaseUntil: 0,
  stopped: true,
  progress: {},
};

describe("what the main window does with a hand-over", () => {
  const ann = { userId: "ann", downloadDir: downloads, popupHolds: false };
  test.each<[string, Partial<StoredRecording>, RecordingProgressRecord | undefined, RecordingOwnerRecord | undefined, object, string]>([
    ["handed over: processed for its owner", {}, undefined, undefined, ann, "process ann"],
    ["another user's: waits", {}, undefined, undefined, { ...ann, userId: "bob" }, "wait owner"],
    ["nobody signed in: waits", {}, undefined, undefined, { ...ann, userId: null }, "wait owner"],
    ["nobody's: the signed-in user's", { userId: null }, undefined, undefined, { ...ann, userId: "bob" }, "process bob"],
    ["nobody's, claimed for ann: waits for ann", { userId: null }, undefined, { userId: "ann", timestamp: now }, { ...ann, userId: "bob" }, "wait owner"],
    ["taken for ann: ann's whoever recorded it", { userId: null }, { userId: "ann" }, undefined, { ...ann, userId: "bob" }, "wait owner"],
    ["held by the pop-up while its lease runs", { holder: "popup", leaseUntil: now + 1 }, undefined, undefined, { ...ann, popupHolds: true }, "popup"],
    ["held by the pop-up, lease lapsed: taken over", { holder: "popup", leaseUntil: now }, undefined, undefined, ann, "process ann"],
    ["held by the pop-up, taken over before", { holder: "popup", leaseUntil: now + leaseMs }, { userId: "ann" }, undefined, { ...ann, popupHolds: true }, "process ann"],
    ["settled: a late copy is cleared", {}, { userId: "ann", settledAt: now - 5000 }, undefined, ann, "clear"],
    ["Downloads folder unknown: waits", {}, undefined, undefined, { ...ann, downloadDir: null }, "wait downloads"],
    ["a path outside Downloads: ignored", { audioPath: "/etc/passwd" }, undefined, undefined, ann, "ignore"],
  ])("%s", (_, fields, progress, claim, context, expected) => {
    const action = mainWindowAction({ ...recording, ...fields }, progress, claim, context as never);
    const text = [action.kind, "owner" in action ? action.owner : "", "reason" in action ? action.reason : ""];
    expect(text.filter(Boolean).join(" ")).toBe(expected);
  });
});

describe("a pipeline's next step", () => {
  const job: Job = {
    id: recording.id,
    audioPath: recording.audioPath,
    noteTitle: recording.noteTitle,
    owner: "ann",
    stopped: true,
    since: now - 1000,
    sinceMono: 4000,
    verifiedToken: "t-ann",
  };
  const mono = 5000;
  const ann: Session = { userId: "ann", token: "t-ann" };
  test.each<[string, Partial<Job>, Session, string]>([
    ["another user signed in: waits", {}, { userId: "bob", token: "t-bob" }, "wait owner"],
    ["signed out: waits", {}, { userId: null, token: null }, "wait owner"],
    ["the owner's user with no token: waits", {}, { userId: "ann", token: null }, "wait owner"],
    ["not marked stopped: waits for the pop-up's stop", { stopped: false }, ann, "wait stopping"],
    ["not marked stopped past the limit: stops it", { stopped: false, sinceMono: mono - stopLimitMs }, ann, "stop"],
    ["a token refused as expired: waits for a new one", { refusedToken: "t-ann" }, ann, "wait session"],
    ["signed in again after a refused token: verifies", { refusedToken: "t-ann-0", verifiedToken: null }, ann, "verify"],
    ["a token not yet confirmed: verifies", { verifiedToken: null }, ann, "verify"],
    ["the owner signed in again: verifies the new token", {}, { userId: "ann", token: "t-ann-2" }, "verify"],
    ["no transcript: transcribes", {}, ann, "transcribe"],
    ["a kept transcript: saves the note", { transcript: "hi" }, ann, "create-note"],
    ["a save under way, not looked for: looks for its note", { transcript: "hi", savingAt: now - 1 }, ann, "find-note"],
    ["a save under way, just looked for: waits", { transcript: "hi", savingAt: now, lookedMono: mono - 1 }, ann, "wait saving"],
    ["a save under way, looked for a while ago: looks again", { transcript: "hi", savingAt: now, lookedMono: mono - savingLookMs }, ann, "find-note"],
    ["noted: inserts the document", { transcript: "hi", noted: true }, ann, "insert-document"],
    ["its insert sent and unanswered: done, never sent again", { transcript: "hi", noted: true, document: "sent" }, ann, "done"],
    ["its insert failed: done", { transcript: "hi", noted: true, document: "failed" }, ann, "done"],
    ["documented: done", { transcript: "hi", noted: true, document: "done" }, ann, "done"],
  ])("%s", (_, fields, session, expected) => {
    const step = nextStep({ ...job, ...fields }, session, mono);
    expect([step.kind, "reason" in step ? step.reason : ""].filter(Boolean).join(" ")).toBe(expected);
  });
});

describe("the pop-up's lease", () => {
  const lease = { leaseUntil: now + leaseMs, leaseUntilMono: 1000 + leaseMs };
  test.each<[string, number, number, boolean]>([
    ["just written", now, 1000, true],
    ["within the margin of its end: the pop-up acts no more", now + leaseMs - leaseMarginMs, 1000 + leaseMs - leaseMarginMs, false],
    ["the clock set forward past it", now + leaseMs, 1001, false],
    ["the clock set back: the monotonic end still holds", now - 3_600_000, 1000 + leaseMs, false],
  ])("%s", (_, wall, mono, runs) => expect(leaseRuns(lease, wall, mono)).toBe(runs));

  // The main window's view, at ticks of (wall clock, monotonic clock, lease seen).
  test.each<[string, [number, number, number][], boolean]>([
    ["running", [[now, 0, now + 1000]], true],
    ["lapsed just now: the margin is waited", [[now, 0, now]], true],
    ["lapsed for the margin: taken over", [[now, 0, now], [now + leaseMarginMs, leaseMarginMs, now]], false],
    ["refreshed within the margin: held", [[now, 0, now], [now + 1000, 1000, now + leaseMs]], true],
    ["the clock set back: lapses once it has run its length", [[now - 3_600_000, 0, now + 1000], [now - 3_600_000, leaseMs + leaseMarginMs, now + 1000], [now - 3_600_000, leaseMs + 2 * leaseMarginMs, now + 1000]], false],
  ])("%s", (_, ticks, holds) => {
    const watch = new LeaseWatch();
    let last = false;
    for (const [wall, mono, leaseUntil] of ticks) last = watch.popupHolds("r", leaseUntil, wall, mono);
    expect(last).toBe(holds);
  });

  test.each([
    ["a time just stored", now - 1000, 9000],
    ["a clock set forward counts no further back than the limit", now - 3_600_000, 10_000 - stopLimitMs],
    ["a clock set back counts from now", now + 3_600_000, 10_000],
  ])("the monotonic time of %s", (_, stored, mono) => expect(monotonicSince(stored, now, 10_000, stopLimitMs)).toBe(mono));
});

test.each<[string, RecordingProgressRecord, boolean]>([
  ["settled long ago: dropped", { userId: "ann", settledAt: now - settledKeepMs }, true],
  ["settled just now: kept", { userId: "ann", settledAt: now - 1 }, false],
  ["failed long ago, its alert not yet seen: kept", { userId: "ann", settledAt: now - settledKeepMs, failed: true, alert: "x" }, false],
])("a settled mark %s", (_, progress, expired) => expect(isExpired(progress, now)).toBe(expired));
