import type { PipelineProgress, RecordingOwnerRecord, RecordingProgressRecord } from "../services/storage";
import { isRecordingPath } from "./names";
import type { StoredRecording } from "./records";

// The rules of a recording's life from Stop or FINISH to its note: who processes it, for whom,
// what it does next, and when its records go. Each stored record has one writer, since the two
// windows' copies of the storage meet only after a delay:
// - the pop-up writes the hand-over (`audio_to_process:<id>`) before it stops the recorder. It
//   keeps a Stop recording itself (holder "popup") and processes it while its lease runs; FINISH
//   hands it to the main window (holder "main"), and the pop-up then writes it no more, apart
//   from marking it stopped;
// - the main window processes what is handed to it, and what the pop-up holds once its lease has
//   lapsed. It writes its progress under `recording_progress:<id>`; that record keeps the owner it
//   claimed and, once settled, marks the recording as done for a while, so that a late copy of the
//   hand-over is cleared rather than taken again. It removes the hand-over once settled. For a
//   recording begun with nobody signed in it writes `recording_owner:<id>`, the first user it saw
//   signed in.
// Every step acts for the recording's owner, and waits while the owner is not signed in.

export const leaseMs = 30_000;
// The pop-up refreshes its lease when less than this is left.
export const leaseRefreshBelowMs = 20_000;
// A handed-over recording that is not marked stopped by then is stopped by the main window.
export const stopLimitMs = 15_000;
// A note whose creation was under way when a pipeline ended is saved by then.
export const savingSettleMs = 10_000;
export const settledKeepMs = 3_600_000;

export interface Session {
  userId: string | null;
  token: string | null;
}

// The recording's owner: the one the main window processes it for, else the one recorded with it,
// else the first user the main window saw signed in while it was recorded. Null: nobody has
// signed in since RECORD; it goes to the first user signed in as it is processed.
export const ownerOf = (
  recording: StoredRecording,
  progress: RecordingProgressRecord | undefined,
  claim: RecordingOwnerRecord | undefined,
): string | null => progress?.userId ?? recording.userId ?? claim?.userId ?? null;

export type MainWindowAction =
  | { kind: "clear" }
  | { kind: "popup" }
  | { kind: "ignore" }
  | { kind: "wait"; reason: "downloads" | "owner" }
  | { kind: "process"; owner: string };

export interface MainWindowContext {
  now: number;
  userId: string | null;
  downloadDir: string | null;
}

// What the main window does with a stored hand-over at a tick.
export function mainWindowAction(
  recording: StoredRecording,
  progress: RecordingProgressRecord | undefined,
  claim: RecordingOwnerRecord | undefined,
  { now, userId, downloadDir }: MainWindowContext,
): MainWindowAction {
  if (progress?.settledAt !== undefined) return { kind: "clear" };
  if (!progress && recording.holder === "popup" && now < recording.leaseUntil) return { kind: "popup" };
  if (downloadDir === null) return { kind: "wait", reason: "downloads" };
  if (!isRecordingPath(recording.audioPath, downloadDir)) return { kind: "ignore" };
  const owner = ownerOf(recording, progress, claim);
  if (userId === null || (owner !== null && owner !== userId)) return { kind: "wait", reason: "owner" };
  return { kind: "process", owner: userId };
}

// A settled recording's mark is dropped after a while.
export const isExpired = (progress: RecordingProgressRecord, now: number) =>
  progress.settledAt !== undefined && now - progress.settledAt >= settledKeepMs;

// An owner claimed for a recording that is neither recorded nor handed over any more (its pop-up
// ended before Stop or FINISH) is dropped after a while.
export const claimLapsed = (claim: RecordingOwnerRecord, now: number) => now - claim.timestamp >= settledKeepMs;

// A pipeline's view of its recording.
export interface Job extends PipelineProgress {
  id: string;
  audioPath: string;
  noteTitle: string;
  owner: string;
  stopped: boolean;
  // When the hand-over was first written, that is when the stop was asked for.
  since: number;
  // The stored token that the native side confirmed as the owner's during this run.
  verifiedToken: string | null;
  documented: boolean;
}

export type Step =
  | { kind: "wait"; reason: "owner" | "stopping" | "saving" }
  | { kind: "stop" }
  | { kind: "verify" }
  | { kind: "transcribe" }
  | { kind: "find-note" }
  | { kind: "create-note" }
  | { kind: "insert-document" }
  | { kind: "done" };

// The pipeline's next step. It is asked again after every awaited step, so a sign-out or a
// user switch between any two steps makes the pipeline wait before its next write.
export function nextStep(job: Job, session: Session, now: number): Step {
  if (session.userId !== job.owner || !session.token) return { kind: "wait", reason: "owner" };
  if (!job.stopped) return now - job.since < stopLimitMs ? { kind: "wait", reason: "stopping" } : { kind: "stop" };
  if (job.verifiedToken !== session.token) return { kind: "verify" };
  if (job.transcript === undefined) return { kind: "transcribe" };
  if (!job.noted) {
    if (job.savingAt === undefined) return { kind: "create-note" };
    return now - job.savingAt < savingSettleMs ? { kind: "wait", reason: "saving" } : { kind: "find-note" };
  }
  return job.documented ? { kind: "done" } : { kind: "insert-document" };
}

export interface Lease {
  leaseUntil: number;
}

// The pop-up may act on a recording it holds only while its lease runs: past it the main window
// may have taken the recording over, even if the pop-up's page was only held up (an alert).
export const leaseRuns = (lease: Lease, now: number) => now < lease.leaseUntil;

export const leaseNeedsRefresh = (lease: Lease, now: number) => lease.leaseUntil - now < leaseRefreshBelowMs;
