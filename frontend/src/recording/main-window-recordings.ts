import type { PageState } from "../services/shell.service";
import type { RecordingProgressRecord } from "../services/storage";
import { claimLapsed, isExpired, type Job, mainWindowAction, ownerOf } from "./lifecycle";
import { recordingId } from "./names";
import { type Outcome, type PipelinePorts, runPipeline } from "./pipeline";
import { mainLines } from "./pipeline-lines";
import { failureAlert } from "./pipeline-steps";
import {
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
  private readonly said = new Set<string>();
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
    const userId = this.ports.session().userId;
    const recorded = readInProgress(this.ports.store);
    const recordedId = recorded && (recorded.userId ?? null) === null ? recordingId(recorded.outputPath) : null;
    if (userId !== null) this.claimOwnerless(snapshot, recordedId, userId, now);
    this.drop(snapshot, recorded && recordingId(recorded.outputPath), now);
    const { recordings, progress, claims } = snapshot;
    for (const [id, recording] of recordings) {
      if (this.running.has(id)) continue;
      const context = { now, userId, downloadDir: this.downloadDir };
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
      writeClaim(this.ports.store, id, claim);
      claims.set(id, claim);
      console.log("👤 The recording belongs to", userId);
    }
  }

  // The marks of recordings settled long ago, and owners claimed for recordings that went.
  private drop({ recordings, progress, claims }: RecordingSnapshot, recordedId: string | null, now: number) {
    for (const [id, record] of progress) {
      if (!isExpired(record, now)) continue;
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
      if (!progress) writeProgress(store, id, { userId: owner, ...done });
      const job: Job = {
        id,
        audioPath,
        noteTitle,
        owner,
        stopped: recording.stopped,
        since: recording.timestamp,
        verifiedToken: null,
        documented: false,
        ...done,
      };
      const outcome = await processInMainWindow(job, this.ports);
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
      return;
    }
    if (outcome.kind !== "saved" && outcome.kind !== "failed") return;
    const failed = outcome.kind === "failed";
    if (failed) console.error("❌ Failed to process recording:", outcome.failure);
    writeProgress(store, job.id, { userId: job.owner, settledAt: this.ports.now(), ...(failed && { failed }) });
    removeHandover(store, job.id);
    recordingSettled(job.noteTitle);
    if (failed) this.ports.alert(failureAlert(outcome.failure, job.audioPath, false));
  }

  private sayOnce(line: string, say: () => void) {
    if (this.said.has(line)) return;
    this.said.add(line);
    say();
  }
}

// The pipeline of a recording held by the main window; it keeps its progress under the
// recording's `recording_progress` record.
export function processInMainWindow(job: Job, ports: PipelinePorts): Promise<Outcome> {
  return runPipeline(job, {
    ports,
    lines: mainLines,
    persist: (current) => writeProgress(ports.store, current.id, { userId: current.owner, ...progressFields(current) }),
    holds: () => true,
    reference: () => new Date(ports.now()),
  });
}
