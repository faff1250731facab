import { describe, expect, test } from "vitest";
import type { RecordingOwnerRecord, RecordingProgressRecord } from "../services/storage";
import {
  type Job,
  leaseMs,
  mainWindowAction,
  nextStep,
  savingSettleMs,
  type Session,
  stopLimitMs,
} from "./lifecycle";
import type { StoredRecording } from "./records";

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
  const ann = { now, userId: "ann", downloadDir: downloads };
  test.each<[string, Partial<StoredRecording>, RecordingProgressRecord | undefined, RecordingOwnerRecord | undefined, object, string]>([
    ["handed over: processed for its owner", {}, undefined, undefined, ann, "process ann"],
    ["another user's: waits", {}, undefined, undefined, { ...ann, userId: "bob" }, "wait owner"],
    ["nobody signed in: waits", {}, undefined, undefined, { ...ann, userId: null }, "wait owner"],
    ["nobody's: the signed-in user's", { userId: null }, undefined, undefined, { ...ann, userId: "bob" }, "process bob"],
    ["nobody's, claimed for ann: waits for ann", { userId: null }, undefined, { userId: "ann", timestamp: now }, { ...ann, userId: "bob" }, "wait owner"],
    ["taken for ann: ann's whoever recorded it", { userId: null }, { userId: "ann" }, undefined, { ...ann, userId: "bob" }, "wait owner"],
    ["held by the pop-up while its lease runs", { holder: "popup", leaseUntil: now + 1 }, undefined, undefined, ann, "popup"],
    ["held by the pop-up, lease lapsed: taken over", { holder: "popup", leaseUntil: now }, undefined, undefined, ann, "process ann"],
    ["held by the pop-up, taken over before", { holder: "popup", leaseUntil: now + leaseMs }, { userId: "ann" }, undefined, ann, "process ann"],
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
    verifiedToken: "t-ann",
    documented: false,
  };
  const ann: Session = { userId: "ann", token: "t-ann" };
  test.each<[string, Partial<Job>, Session, string]>([
    ["another user signed in: waits", {}, { userId: "bob", token: "t-bob" }, "wait owner"],
    ["signed out: waits", {}, { userId: null, token: null }, "wait owner"],
    ["the owner's user with no token: waits", {}, { userId: "ann", token: null }, "wait owner"],
    ["not marked stopped: waits for the pop-up's stop", { stopped: false }, ann, "wait stopping"],
    ["not marked stopped past the limit: stops it", { stopped: false, since: now - stopLimitMs }, ann, "stop"],
    ["a token not yet confirmed: verifies", { verifiedToken: null }, ann, "verify"],
    ["the owner signed in again: verifies the new token", {}, { userId: "ann", token: "t-ann-2" }, "verify"],
    ["no transcript: transcribes", {}, ann, "transcribe"],
    ["a kept transcript: saves the note", { transcript: "hi" }, ann, "create-note"],
    ["a save under way: waits for it to settle", { transcript: "hi", savingAt: now - 1 }, ann, "wait saving"],
    ["a save under way long ago: looks for its note", { transcript: "hi", savingAt: now - savingSettleMs }, ann, "find-note"],
    ["noted: inserts the document", { transcript: "hi", noted: true }, ann, "insert-document"],
    ["documented: done", { transcript: "hi", noted: true, documented: true }, ann, "done"],
  ])("%s", (_, fields, session, expected) => {
    const step = nextStep({ ...job, ...fields }, session, now);
    expect([step.kind, "reason" in step ? step.reason : ""].filter(Boolean).join(" ")).toBe(expected);
  });
});
