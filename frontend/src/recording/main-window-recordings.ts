import type { PageState } from "../services/shell.service";
import type { RecordingProgressRecord } from "../services/storage";
import {
  claimLapsed,
  isExpired,
  type Job,
  LeaseWatch,
  mainWindowAction,
  monotonicSince,
  ownerOf,
} from "./lifecycle";
import { recordingId } from "./names";
import { type Outcome, type PipelinePorts, runPipeline, writeSettled } from "./pipeline";
import { mainLines } from "./pipeline-lines";
import { failureAlert } from "./pipeline-steps";
import {
  kept,
  progressFields,
  readInProgress,
  type RecordingSnapshot,
  readRecordings,
  removeClaim,
  removeHandover,
  removeProgress,
  type StoredRecording,
  writeClaim,
  writeProgress,
} from "./records";
import { recordingSettled } from "./settled";
import { retryMs, settledKeepMs, stopLimitMs } from "./time-limits";
import { UnseenRecording } from "./unseen-recording";

export interface MainWindowPorts extends PipelinePorts {
  downloadDir(): Promise<string>;
  // The pop-up's page as the native side knows it; without it no recording is found unseen.
  popupPage?(): Promise<PageState>;
}

// The main window's side of the recordings: at every tick it takes up what the pop-up handed
// over, or holds no more, and runs `processInMainWindow` for each, whatever view is shown.
export class MainWindowRecordings {
  private readonly running = new Set<string>();
  // The pipelines' views, kept between their runs, and when a waiting one is tried again.
  private readonly jobs = new Map<string, Job>();
  private readonly retryAt = new Map<string, number>();
  private readonly leases = new LeaseWatch();
  private readonly waitShown = new Map<string, "session" | "database" | undefined>();
  private readonly said = new Set<string>();
  // Settled marks that storage refused, kept for this page's life instead, with a failure's
  // alert not yet told.
  private readonly unkeptMarks = new Map<string, { owner: string; alert: string | null }>();
  // When this page first saw each settled mark: it goes once it is old by this page's clock too,
  // so that a clock set forward keeps it while a late copy of its hand-over may still arrive.
  private readonly marksSeen = new Map<string, number>();
  private downloadDir: string | null = null;
  private resolving = false;
  private readonly unseen: UnseenRecording | null;

  constructor(private readonly ports: MainWindowPorts) {
    const { popupPage } = ports;
    this.unseen = popupPage ? new UnseenRecording({ ...ports, popupPage }) : null;
  }

  // One poll of the shared storage; `active` while the window shows a signed-in user. A
  // recording that no window shows is stopped whoever is signed in.
  tick(active: boolean) {
    this.resolveDownloads();
    this.unseen?.check(this.downloadDir);
    if (!active) return;
    const snapshot = readRecordings(this.ports.store);
    const now = this.ports.now();
    const monotonic = this.ports.monotonic();
    const userId = this.ports.session().userId;
    const recorded = readInProgress(this.ports.store);
    const recordedId = recorded && (recorded.userId ?? null) === null ? recordingId(recorded.outputPath) : null;
    if (userId !== null) this.claimOwnerless(snapshot, recordedId, userId, now);
    this.drop(snapshot, recorded && recordingId(recorded.outputPath), now);
    const { recordings, progress, claims } = snapshot;
    if (userId !== null) this.sayFailures(progress, userId);
    this.dropUnreadable(snapshot.unreadable, userId);
    // Settled here, whatever storage still holds of the recording's progress.
    for (const [id, mark] of this.unkeptMarks) {
      if (progress.get(id)?.settledAt === undefined) progress.set(id, { userId: mark.owner, settledAt: now });
    }
    for (const [id, recording] of recordings) {
      if (this.running.has(id) || monotonic < (this.retryAt.get(id) ?? -Infinity)) continue;
      const popupHolds =
        recording.holder === "popup" && this.leases.popupHolds(id, recording.leaseUntil, now, monotonic);
      const context = { userId, downloadDir: this.downloadDir, popupHolds };
      const action = mainWindowAction(recording, progress.get(id), claims.get(id), context);
      if (action.kind === "clear") removeHandover(this.ports.store, id);
      else if (action.kind === "ignore") {
        this.sayOnce(`ignore ${id} ${recording.audioPath}`, () =>
          console.error("❌ Ignoring a hand-over whose path is not a recording in Downloads:", recording.audioPath),
        );
      } else if (action.kind === "wait" && action.reason === "owner") {
        this.sayOnce(`wait ${id} ${userId}`, () =>
          console.log("⏳ A recording of another account waits until its user signs in:", id),
        );
      } else if (action.kind === "process") void this.process(recording, progress.get(id), action.owner);
    }
  }

  // The alerts of failed recordings whose owner was not signed in as they failed.
  private sayFailures(progress: RecordingSnapshot["progress"], userId: string) {
    for (const [id, record] of progress) {
      if (record.alert === undefined || record.userId !== userId) continue;
      const { alert, ...said } = record;
      // Told once: a mark that cannot lose its alert is kept here instead.
      if (!kept(() => writeProgress(this.ports.store, id, said))) {
        this.unkeptMarks.set(id, { owner: userId, alert: null });
      }
      this.ports.alert(alert);
    }
    for (const mark of this.unkeptMarks.values()) {
      if (mark.alert === null || mark.owner !== userId) continue;
      const { alert } = mark;
      mark.alert = null;
      this.ports.alert(alert);
    }
  }

  // A hand-over that cannot be read is told to its owner once, or dropped when it names none;
  // its MP3, named by its id, stays in Downloads.
  private dropUnreadable(unreadable: RecordingSnapshot["unreadable"], userId: string | null) {
    for (const [id, owner] of unreadable) {
      if (owner !== null && owner !== userId) continue;
      removeHandover(this.ports.store, id);
      if (owner === null) console.error("❌ Dropped a stored recording that cannot be read and names no owner:", id);
      else this.ports.alert(failureAlert(new Error("Its stored record cannot be read"), id, false));
    }
  }

  // A recording begun with nobody signed in, recorded or handed over, is the first signed-in
  // user's.
  private claimOwnerless(
    { recordings, progress, claims }: RecordingSnapshot,
    recordedId: string | null,
    userId: string,
    now: number,
  ) {
    const ownerless = [...recordings.values()]
      .filter((recording) => ownerOf(recording, progress.get(recording.id), claims.get(recording.id)) === null)
      .map(({ id }) => id);
    if (recordedId) ownerless.push(recordedId);
    for (const id of ownerless) {
      if (claims.has(id)) continue;
      const claim = { userId, timestamp: now };
      if (!kept(() => writeClaim(this.ports.store, id, claim))) continue;
      claims.set(id, claim);
      console.log("👤 The recording belongs to", userId);
    }
  }

  // The marks of recordings settled long ago, and owners claimed for recordings that went.
  private drop({ recordings, progress, claims }: RecordingSnapshot, recordedId: string | null, now: number) {
    const monotonic = this.ports.monotonic();
    for (const id of this.marksSeen.keys()) if (!progress.has(id)) this.marksSeen.delete(id);
    for (const [id, record] of progress) {
      if (record.settledAt === undefined) continue;
      const seen = this.marksSeen.get(id) ?? monotonic;
      this.marksSeen.set(id, seen);
      if (!isExpired(record, now) || monotonic - seen < settledKeepMs) continue;
      this.marksSeen.delete(id);
      removeHandover(this.ports.store, id);
      removeProgress(this.ports.store, id);
    }
    for (const [id, claim] of claims) {
      if (id !== recordedId && !recordings.has(id) && claimLapsed(claim, now)) removeClaim(this.ports.store, id);
    }
  }

  private resolveDownloads() {
    if (this.downloadDir !== null || this.resolving) return;
    this.resolving = true;
    this.ports
      .downloadDir()
      .then(
        (folder) => (this.downloadDir = folder),
        (error) =>
          this.sayOnce("downloads", () => console.error("❌ Downloads folder unknown, hand-overs wait:", error)),
      )
      .finally(() => (this.resolving = false));
  }

  private async process(recording: StoredRecording, progress: RecordingProgressRecord | undefined, owner: string) {
    const { store } = this.ports;
    const { id, audioPath, noteTitle } = recording;
    this.running.add(id);
    try {
      const done = progressFields(progress ?? recording.progress);
      // Nothing is done for a recording that the other window cannot know is taken.
      if (!progress && !kept(() => writeProgress(store, id, { userId: owner, ...done }))) {
        this.retryAt.set(id, this.ports.monotonic() + retryMs);
        return;
      }
      let job = this.jobs.get(id);
      if (job?.owner !== owner) {
        const monotonic = this.ports.monotonic();
        job = {
          id,
          audioPath,
          noteTitle,
          owner,
          stopped: recording.stopped,
          since: recording.timestamp,
          sinceMono: monotonicSince(recording.timestamp, this.ports.now(), monotonic, stopLimitMs),
          verifiedToken: null,
          ...done,
          ...(done.savingAt !== undefined && { savingSinceMono: monotonic }),
        };
        this.jobs.set(id, job);
      }
      job.stopped ||= recording.stopped;
      const outcome = await processInMainWindow(job, this.ports, () => this.waitShown.delete(id));
      this.settle(job, outcome);
    } catch (error) {
      console.error("❌ Could not keep the recording's progress:", error);
    } finally {
      this.running.delete(id);
    }
  }

  private settle(job: Job, outcome: Outcome) {
    const { store } = this.ports;
    if (outcome.kind === "waiting") {
      this.sayOnce(`waiting ${job.id} ${outcome.reason}`, () =>
        console.log(`⏳ The recording waits (${outcome.reason}):`, job.noteTitle),
      );
      if (outcome.retryMs !== undefined) this.retryAt.set(job.id, this.ports.monotonic() + outcome.retryMs);
      // The grid's placeholder tells why, while the recording waits for its owner's session or
      // the database.
      const reason = outcome.reason === "session" || outcome.reason === "database" ? outcome.reason : undefined;
      if (this.waitShown.get(job.id) !== reason) {
        const record = { userId: job.owner, ...progressFields(job), ...(reason && { waiting: reason }) };
        if (kept(() => writeProgress(store, job.id, record))) this.waitShown.set(job.id, reason);
      }
      return;
    }
    if (outcome.kind !== "saved" && outcome.kind !== "failed") return;
    this.jobs.delete(job.id);
    this.retryAt.delete(job.id);
    this.waitShown.delete(job.id);
    this.leases.forget(job.id);
    const failed = outcome.kind === "failed";
    if (failed) console.error("❌ Failed to process recording:", outcome.failure);
    const failure = failed ? outcome.failure : undefined;
    const settled = writeSettled(this.ports, job.id, job.owner, {
      audioPath: job.audioPath,
      failure,
      failed,
      consoleHint: false,
    });
    if (!settled.kept) {
      this.unkeptMarks.set(job.id, { owner: job.owner, alert: settled.tellNow ? null : settled.alert });
    }
    removeHandover(store, job.id);
    recordingSettled(job.noteTitle);
    if (settled.tellNow) this.ports.alert(settled.alert!);
  }

  private sayOnce(line: string, say: () => void) {
    if (this.said.has(line)) return;
    this.said.add(line);
    say();
  }
}

// The pipeline of a recording held by the main window; it keeps its progress under the
// recording's `recording_progress` record, which then no longer says that it waits.
export function processInMainWindow(job: Job, ports: PipelinePorts, persisted = () => {}): Promise<Outcome> {
  return runPipeline(job, {
    ports,
    lines: mainLines,
    persist: (current) => {
      if (!kept(() => writeProgress(ports.store, current.id, { userId: current.owner, ...progressFields(current) }))) {
        return false;
      }
      persisted();
      return true;
    },
    holds: () => true,
    reference: () => new Date(ports.now()),
  });
}
