import type { PipelineProgress, RecordingOwnerRecord, RecordingProgressRecord } from "../services/storage";
import { isRecordingPath } from "./names";
import type { StoredRecording } from "./records";
import { leaseMarginMs, leaseMs, leaseRefreshBelowMs, savingLookMs, savingSettleMs, settledKeepMs, stopLimitMs } from "./time-limits";

// The rules of a recording's life from Stop or FINISH to its note: who processes it, for whom,
// what it does next, and when its records go. Both windows write these records, and their copies
// of the storage meet only after a delay, so no window takes its write for the last one: each
// acts on a recording only in its turn (a lease, a hand-over, a mark), and a late copy that
// brings a record back is cleared.
// - the hand-over (`audio_to_process:<id>`): the pop-up writes it before it stops the recorder.
//   It keeps a Stop recording itself (holder "popup") and processes it while its lease runs;
//   FINISH hands it to the main window (holder "main"), and the pop-up then writes it only to
//   mark it stopped. For a recording that no pop-up page shows (its record of being in progress
//   was left behind) the main window writes it, and so does a RECORD that finds such a record;
//   each only when none is stored, and under the recording's one key, so two such writes still
//   name one recording. Whichever window settles the recording removes it.
// - the progress (`recording_progress:<id>`): the main window writes it as it processes a
//   recording; it keeps the owner claimed and, once settled, marks the recording as done for a
//   while, so that a late copy of the hand-over is cleared rather than taken again. A pop-up that
//   settles a recording it holds writes the same mark, which the main window never wrote, and a
//   failure's alert for an owner not signed in.
// - the owner (`recording_owner:<id>`): the main window writes it for a recording begun with
//   nobody signed in, the first user it saw signed in.
// - the record of the recording in progress (`recording_in_progress`) is written by the pop-up
//   at RECORD, Pause and Resume, and removed by whichever window ends the recording: the pop-up
//   once it has stored the hand-over, the main window once it has stopped the file or found it
//   not recording. Each removes it only while it names the file that window ended.
// The lease has a margin on both sides, larger than the delay between the windows' copies: the
// pop-up acts only while more than the margin is left, and the main window takes a recording
// over only once it has seen the lease lapsed for the margin. Wall-clock times are only compared
// across windows; waits within a page run on its monotonic clock, so that a change of the system
// clock neither shortens a wait that guards against a second note nor lengthens one beyond its
// limit.
// Every step acts for the recording's owner, and waits while the owner is not signed in. Every
// step has a time limit (time-limits.ts); one that runs out is taken up again as after a reload.
// Only a file that is gone or empty, or audio the agent service refuses, ends a recording for
// good: an expired session or a database that does not answer makes it wait.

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
  userId: string | null;
  downloadDir: string | null;
  // The pop-up may still act on the recording it holds, as `LeaseWatch` judges.
  popupHolds: boolean;
}

// What the main window does with a stored hand-over at a tick.
export function mainWindowAction(
  recording: StoredRecording,
  progress: RecordingProgressRecord | undefined,
  claim: RecordingOwnerRecord | undefined,
  { userId, downloadDir, popupHolds }: MainWindowContext,
): MainWindowAction {
  if (progress?.settledAt !== undefined) return { kind: "clear" };
  if (!progress && recording.holder === "popup" && popupHolds) return { kind: "popup" };
  if (downloadDir === null) return { kind: "wait", reason: "downloads" };
  if (!isRecordingPath(recording.audioPath, downloadDir)) return { kind: "ignore" };
  const owner = ownerOf(recording, progress, claim);
  if (userId === null || (owner !== null && owner !== userId)) return { kind: "wait", reason: "owner" };
  return { kind: "process", owner: userId };
}

// A settled recording's mark is dropped after a while, but not before its owner has seen its
// failure's alert.
export const isExpired = (progress: RecordingProgressRecord, now: number) =>
  progress.settledAt !== undefined && progress.alert === undefined && now - progress.settledAt >= settledKeepMs;

// An owner claimed for a recording that is neither recorded nor handed over any more (its pop-up
// ended before Stop or FINISH) is dropped after a while.
export const claimLapsed = (claim: RecordingOwnerRecord, now: number) => now - claim.timestamp >= settledKeepMs;

// The main window's view of the pop-up's leases, one per recording: a lease runs while its end
// is ahead and the same lease has not been seen for longer than it can run (the clock was set
// back); once lapsed, it is taken over only after the margin, in which a late refresh arrives.
export class LeaseWatch {
  private readonly seen = new Map<string, { leaseUntil: number; since: number; lapsedSince: number | null }>();

  popupHolds(id: string, leaseUntil: number, now: number, monotonic: number): boolean {
    let entry = this.seen.get(id);
    if (entry?.leaseUntil !== leaseUntil) {
      entry = { leaseUntil, since: monotonic, lapsedSince: null };
      this.seen.set(id, entry);
    }
    if (now < leaseUntil && monotonic - entry.since < leaseMs + leaseMarginMs) {
      entry.lapsedSince = null;
      return true;
    }
    entry.lapsedSince ??= monotonic;
    return monotonic - entry.lapsedSince < leaseMarginMs;
  }

  forget(id: string) {
    this.seen.delete(id);
  }
}

// A pipeline's view of its recording. Times named `...Mono` are of the page's monotonic clock.
export interface Job extends PipelineProgress {
  id: string;
  audioPath: string;
  noteTitle: string;
  owner: string;
  stopped: boolean;
  // When the hand-over was first written, that is when the stop was asked for (wall clock).
  since: number;
  // The same, as far as this page can tell: the hand-over's first write,
  // never further back than the stop limit.
  sinceMono: number;
  // The stored token that the native side confirmed as the owner's during this run.
  verifiedToken: string | null;
  // A token the native side refused as expired or invalid: the owner must sign in again.
  refusedToken?: string;
  // Since when this page knows of the save under way (`savingAt`), and when it last looked for
  // its note.
  savingSinceMono?: number;
  lookedMono?: number;
}

// The monotonic time of a stored wall-clock time, counted no further back than `limitMs`:
// a clock set forward shortens nothing by more than the limit, a clock set back lengthens nothing.
export function monotonicSince(stored: number, now: number, monotonic: number, limitMs: number): number {
  return monotonic - Math.min(Math.max(0, now - stored), limitMs);
}

export type Step =
  | { kind: "wait"; reason: "owner" | "stopping" | "saving" | "session" }
  | { kind: "stop" }
  | { kind: "verify" }
  | { kind: "transcribe" }
  | { kind: "find-note" }
  | { kind: "create-note" }
  | { kind: "insert-document" }
  | { kind: "done" };

// Whether a save under way that left no note may be given up and made again.
export const savingSettled = (job: Job, monotonic: number) =>
  monotonic - (job.savingSinceMono ?? monotonic) >= savingSettleMs;

// The pipeline's next step, at the page's monotonic time. It is asked again after every awaited
// step, so a sign-out or a user switch between any two steps makes the pipeline wait before its
// next write.
export function nextStep(job: Job, session: Session, monotonic: number): Step {
  if (session.userId !== job.owner || !session.token) return { kind: "wait", reason: "owner" };
  if (session.token === job.refusedToken) return { kind: "wait", reason: "session" };
  if (!job.stopped) {
    return monotonic - job.sinceMono < stopLimitMs ? { kind: "wait", reason: "stopping" } : { kind: "stop" };
  }
  if (job.verifiedToken !== session.token) return { kind: "verify" };
  if (job.transcript === undefined) return { kind: "transcribe" };
  if (!job.noted) {
    if (job.savingAt === undefined) return { kind: "create-note" };
    const looked = job.lookedMono !== undefined && monotonic - job.lookedMono < savingLookMs;
    return looked ? { kind: "wait", reason: "saving" } : { kind: "find-note" };
  }
  return job.document === undefined ? { kind: "insert-document" } : { kind: "done" };
}

// The pop-up's hold on a recording: the lease as stored, and as its own monotonic clock counts
// from the write.
export interface Lease {
  leaseUntil: number;
  leaseUntilMono: number;
}

// The pop-up may act on a recording it holds only while more than the margin of its lease is
// left: past it the main window may take the recording over, even if the pop-up's page was only
// held up (an alert).
export const leaseRuns = (lease: Lease, now: number, monotonic: number) =>
  now < lease.leaseUntil - leaseMarginMs && monotonic < lease.leaseUntilMono - leaseMarginMs;

export const leaseNeedsRefresh = (lease: Lease, now: number, monotonic: number) =>
  Math.min(lease.leaseUntil - now, lease.leaseUntilMono - monotonic) < leaseRefreshBelowMs;
