import { errorText } from "../services/bridge";
import type { RecordingService } from "../services/recording.service";
import {
  type AudioToProcessRecord,
  type KeyValueStore,
  type RecordingInProgressRecord,
  storageKeys,
} from "../services/storage";
import { isRecordingPath, recordingId, recordingPath } from "./names";
import { kept, readInProgress, writeRecording } from "./records";
import { paused, resumed, startedStopwatch } from "./stopwatch";
import { handOverStopped } from "./unseen-recording";

export type RunningRecording = Omit<RecordingInProgressRecord, "outputPath"> & { outputPath: string | null };

// What the recorder of a page uses: the recorder's client, the Downloads folder and storage.
export interface RecorderPage {
  client: RecordingService;
  downloadDir(): Promise<string>;
  store: KeyValueStore;
  now(): number;
}

export const notKeptText = "Storage refused to keep the recording, so nothing is recorded";

// The recorder as the pop-up's page drives it. The path of the page's recording is kept here,
// since stopping answers none, and in storage (`recording_in_progress`) for a reloaded pop-up
// page and for the main window, which hands over a recording that no pop-up page shows.
export class PageRecorder {
  currentRecordingPath: string | null = null;

  constructor(private readonly page: RecorderPage) {}

  private stored = () => readInProgress(this.page.store);

  // Best effort: a record that cannot be kept leaves the earlier one, which names the same file.
  private keep(record: RecordingInProgressRecord | null) {
    kept(() => this.write(record));
  }

  private write(record: RecordingInProgressRecord | null) {
    if (record) this.page.store.write(storageKeys.recordingInProgress, JSON.stringify(record));
    else this.page.store.remove(storageKeys.recordingInProgress);
  }

  // `owner` is the user the recording belongs to, kept with it; null until someone signs in.
  // Nothing records unless the record is kept: a recording that nothing can see would go on
  // with no window showing it.
  async startRecording(owner: string | null = null): Promise<string> {
    try {
      const downloads = await this.page.downloadDir();
      const path = recordingPath(downloads, new Date(this.page.now()));
      console.log("🎙️ Starting MIC + DESKTOP recording to:", path);
      // Kept before the start, so that a page that ends meanwhile leaves the file known. The
      // record of another recording, which no page of this window shows, is handed over first:
      // the program's end cut it off, or it ends as this start finds the recorder busy.
      const before = this.stored();
      const earlier = before && before.outputPath !== this.currentRecordingPath ? before : null;
      let handed: AudioToProcessRecord | null = null;
      try {
        if (earlier && isRecordingPath(earlier.outputPath, downloads)) {
          handed = handOverStopped(this.page.store, earlier, this.page.now(), false);
        }
        this.write({ outputPath: path, ...startedStopwatch(this.page.now()), userId: owner });
      } catch (error) {
        console.error("❌ Could not keep the recording's state:", error);
        throw notKeptText;
      }
      try {
        await this.page.client.start(path);
      } catch (failure) {
        this.keep(before);
        throw failure;
      }
      this.currentRecordingPath = path;
      this.keep({ outputPath: path, ...startedStopwatch(this.page.now()), userId: owner });
      // The recorder was idle, so the earlier recording no longer records.
      if (handed) this.markStopped({ ...handed, stopped: true });
      console.log("✅ MIC + DESKTOP recording started successfully");
      return path;
    } catch (failure) {
      console.error("❌ Failed to start recording:", failure);
      throw new Error(`Failed to start recording: ${errorText(failure)}`);
    }
  }

  // Best effort: unmarked, the main window stops the file itself.
  private markStopped(record: AudioToProcessRecord) {
    kept(() => writeRecording(this.page.store, recordingId(record.audioPath), record));
  }

  // Stops this page's recording, and no other; answers its path. With `handedOver` its record
  // of being in progress goes, since the recording is handed over in storage already; otherwise
  // the record stays, and the main window hands the stopped recording over.
  async stopRecording(handedOver = true): Promise<string> {
    try {
      console.log("🛑 Stopping recording...");
      const path = this.currentRecordingPath;
      if (path === null) throw new Error("No recording path found");
      await this.page.client.stopFile(path);
      this.currentRecordingPath = null;
      if (handedOver && this.stored()?.outputPath === path) this.keep(null);
      console.log("✅ Recording stopped successfully");
      return path;
    } catch (failure) {
      console.error("❌ Failed to stop recording:", failure);
      throw new Error(`Failed to stop recording: ${String(failure)}`);
    }
  }

  setOwner(userId: string) {
    const stored = this.stored();
    if (stored?.outputPath === this.currentRecordingPath) this.keep({ ...stored, userId });
  }

  // Both answer the recorder's own text, which names the failure already.
  async pauseRecording(at = this.page.now()): Promise<RecordingInProgressRecord | null> {
    return this.switchPause("pause", (client, path) => client.pause(path), (record) => paused(record, at));
  }

  async resumeRecording(at = this.page.now()): Promise<RecordingInProgressRecord | null> {
    return this.switchPause("resume", (client, path) => client.resume(path), (record) => resumed(record, at));
  }

  private async switchPause(
    verb: string,
    command: (client: RecordingService, path: string) => Promise<unknown>,
    change: (record: RecordingInProgressRecord) => RecordingInProgressRecord,
  ) {
    const path = this.currentRecordingPath;
    try {
      console.log(verb === "pause" ? "⏸️ Pausing recording..." : "▶️ Resuming recording...");
      if (path === null) throw `Failed to ${verb} recording: no recording of this window`;
      await command(this.page.client, path);
    } catch (failure) {
      console.error(`❌ Failed to ${verb} recording:`, failure);
      throw new Error(errorText(failure));
    }
    const stored = this.stored();
    const record = stored?.outputPath === path ? change(stored) : null;
    if (record) this.keep(record);
    return record;
  }

  // A recording that runs while this page starts afresh: the recorder's file, with its stored
  // state when the record names it, and with the path only when it is a recording file in
  // Downloads. Null when the recorder is idle; a stored record is then left to the main window,
  // which hands over a recording that was cut off.
  async runningRecording(): Promise<RunningRecording | null> {
    const path = await this.page.client.recordingPath();
    if (path === null) return null;
    this.currentRecordingPath = path;
    const stored = this.stored();
    const downloads = await this.page.downloadDir().catch(() => "");
    if (!isRecordingPath(path, downloads)) {
      console.warn("⚠️ The recorder is running, but not into a recording file in Downloads:", path);
      return { outputPath: null, ...startedStopwatch(this.page.now()) };
    }
    if (stored?.outputPath === path) return stored;
    console.warn("⚠️ The recorder is running, but its record is not stored:", path);
    return { outputPath: path, ...startedStopwatch(this.page.now()), userId: null };
  }
}
