import { isRecordingPath, recordingId, recordingPath } from "../recording/names";
import { kept, readInProgress, writeRecording } from "../recording/records";
import { paused, resumed, startedStopwatch } from "../recording/stopwatch";
import { handOverStopped } from "../recording/unseen-recording";
import { errorText, invoke } from "./bridge";
import { shellService } from "./shell.service";
import {
  type AudioToProcessRecord,
  type KeyValueStore,
  type RecordingInProgressRecord,
  storage,
  storageKeys,
} from "./storage";

export type RunningRecording = Omit<RecordingInProgressRecord, "outputPath"> & { outputPath: string | null };

// What the client uses of its page: the native side and the page's storage.
export interface RecorderPage {
  invoke<T>(command: string, args?: Record<string, unknown>): Promise<T>;
  downloadDir(): Promise<string>;
  store: KeyValueStore;
  now(): number;
}

const thisPage: RecorderPage = { invoke, downloadDir: () => shellService.downloadDir(), store: storage, now: Date.now };

export const notKeptText = "Storage refused to keep the recording, so nothing is recorded";

// The page's client of the process-wide recorder. The path of the running recording is kept
// here, since stopping answers none, and in storage for a reloaded pop-up page and for the main
// window, which hands over a recording that no pop-up page shows.
export class RecordingService {
  currentRecordingPath: string | null = null;

  constructor(private readonly page: RecorderPage = thisPage) {}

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
        await this.page.invoke("start_desktop_recording", { outputPath: path });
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

  // Best effort: unmarked, the main window asks the recorder itself.
  private markStopped(record: AudioToProcessRecord) {
    kept(() => writeRecording(this.page.store, recordingId(record.audioPath), record));
  }

  // `handedOver`: the recording is handed over in storage already; otherwise its record of
  // being in progress stays, so that the main window hands the stopped recording over.
  async stopRecording(handedOver = true): Promise<string> {
    try {
      console.log("🛑 Stopping recording...");
      await this.page.invoke("stop_desktop_recording");
      const path = this.currentRecordingPath;
      this.currentRecordingPath = null;
      // Only the record of the recording this page stopped goes: another one was cut off.
      if (handedOver && path !== null && this.stored()?.outputPath === path) this.keep(null);
      console.log("✅ Recording stopped successfully");
      if (path === null) throw new Error("No recording path found");
      return path;
    } catch (failure) {
      console.error("❌ Failed to stop recording:", failure);
      throw new Error(`Failed to stop recording: ${String(failure)}`);
    }
  }

  // Stops the recorder, whichever page started it.
  stopRecorder(): Promise<unknown> {
    return this.page.invoke("stop_desktop_recording");
  }

  setOwner(userId: string) {
    const stored = this.stored();
    if (stored) this.keep({ ...stored, userId });
  }

  // Both answer the recorder's own text, which names the failure already.
  async pauseRecording(at = this.page.now()): Promise<RecordingInProgressRecord | null> {
    return this.switchPause("pause_desktop_recording", "pause", (record) => paused(record, at));
  }

  async resumeRecording(at = this.page.now()): Promise<RecordingInProgressRecord | null> {
    return this.switchPause("resume_desktop_recording", "resume", (record) => resumed(record, at));
  }

  private async switchPause(
    command: string,
    verb: string,
    change: (record: RecordingInProgressRecord) => RecordingInProgressRecord,
  ) {
    try {
      console.log(verb === "pause" ? "⏸️ Pausing recording..." : "▶️ Resuming recording...");
      await this.page.invoke(command);
    } catch (failure) {
      console.error(`❌ Failed to ${verb} recording:`, failure);
      throw new Error(errorText(failure));
    }
    const stored = this.stored();
    const record = stored && change(stored);
    if (record) this.keep(record);
    return record;
  }

  async isRecording(): Promise<boolean> {
    try {
      return await this.page.invoke<boolean>("is_recording");
    } catch (failure) {
      console.error("❌ Failed to check recording status:", failure);
      return false;
    }
  }

  // A recording that runs while this page starts afresh: its stored state, with the path only
  // when it is a recording file in Downloads. Null when the recorder is idle; a stored record
  // is then left to the main window, which hands over a recording that was cut off.
  async runningRecording(): Promise<RunningRecording | null> {
    if (!(await this.isRecording())) return null;
    const stored = this.stored();
    const downloads = await this.page.downloadDir().catch(() => "");
    if (!stored || !isRecordingPath(stored.outputPath, downloads)) {
      console.warn("⚠️ The recorder is running, but its file is not known");
      return { outputPath: null, ...startedStopwatch(this.page.now()) };
    }
    this.currentRecordingPath = stored.outputPath;
    return stored;
  }

  getCurrentRecordingPath(): string | null {
    return this.currentRecordingPath;
  }

  // The recording file's bytes as base64.
  readAudioFile(path: string): Promise<string> {
    return this.page.invoke<string>("read_audio_file", { path });
  }

  // Both tell the main window, which also polls the shared storage for the same news.
  notifyRecordingStarted(noteTitle: string): Promise<unknown> {
    return this.page.invoke("notify_recording_started", { noteTitle });
  }

  notifyNoteCreated(noteTitle: string): Promise<unknown> {
    return this.page.invoke("notify_note_created", { noteTitle });
  }
}

export const recordingService = new RecordingService();
