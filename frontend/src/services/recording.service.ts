import { isRecordingPath, recordingPath } from "../recording/names";
import { readInProgress } from "../recording/records";
import { paused, resumed, startedStopwatch } from "../recording/stopwatch";
import { errorText, invoke } from "./bridge";
import { shellService } from "./shell.service";
import { type RecordingInProgressRecord, storage, storageKeys } from "./storage";

const storedRecording = () => readInProgress(storage);

function storeRecording(record: RecordingInProgressRecord | null) {
  try {
    if (record) storage.write(storageKeys.recordingInProgress, JSON.stringify(record));
    else storage.remove(storageKeys.recordingInProgress);
  } catch (error) {
    console.warn("⚠️ Could not keep the recording's state:", error);
  }
}

export type RunningRecording = Omit<RecordingInProgressRecord, "outputPath"> & { outputPath: string | null };

// The page's client of the process-wide recorder. The path of the running recording is kept
// here, since stopping answers none, and in storage for a reloaded pop-up page.
export class RecordingService {
  static currentRecordingPath: string | null = null;

  // `owner` is the user the recording belongs to, kept with it; null until someone signs in.
  static async startRecording(owner: string | null = null): Promise<string> {
    try {
      const path = recordingPath(await shellService.downloadDir(), new Date());
      console.log("🎙️ Starting MIC + DESKTOP recording to:", path);
      // Kept before the start, so that a page that ends meanwhile leaves the file known.
      const before = storedRecording();
      storeRecording({ outputPath: path, ...startedStopwatch(Date.now()), userId: owner });
      try {
        await invoke("start_desktop_recording", { outputPath: path });
      } catch (failure) {
        storeRecording(before);
        throw failure;
      }
      RecordingService.currentRecordingPath = path;
      storeRecording({ outputPath: path, ...startedStopwatch(Date.now()), userId: owner });
      console.log("✅ MIC + DESKTOP recording started successfully");
      return path;
    } catch (failure) {
      console.error("❌ Failed to start recording:", failure);
      throw new Error(`Failed to start recording: ${errorText(failure)}`);
    }
  }

  static async stopRecording(): Promise<string> {
    try {
      console.log("🛑 Stopping recording...");
      await invoke("stop_desktop_recording");
      const path = RecordingService.currentRecordingPath;
      RecordingService.currentRecordingPath = null;
      storeRecording(null);
      console.log("✅ Recording stopped successfully");
      if (path === null) throw new Error("No recording path found");
      return path;
    } catch (failure) {
      console.error("❌ Failed to stop recording:", failure);
      throw new Error(`Failed to stop recording: ${String(failure)}`);
    }
  }

  // Stops the recorder, whichever page started it.
  static stopRecorder(): Promise<unknown> {
    return invoke("stop_desktop_recording");
  }

  static setOwner(userId: string) {
    const stored = storedRecording();
    if (stored) storeRecording({ ...stored, userId });
  }

  // Both answer the recorder's own text, which names the failure already.
  static async pauseRecording(at = Date.now()): Promise<RecordingInProgressRecord | null> {
    return RecordingService.switchPause("pause_desktop_recording", "pause", (record) => paused(record, at));
  }

  static async resumeRecording(at = Date.now()): Promise<RecordingInProgressRecord | null> {
    return RecordingService.switchPause("resume_desktop_recording", "resume", (record) => resumed(record, at));
  }

  private static async switchPause(
    command: string,
    verb: string,
    change: (record: RecordingInProgressRecord) => RecordingInProgressRecord,
  ) {
    try {
      console.log(verb === "pause" ? "⏸️ Pausing recording..." : "▶️ Resuming recording...");
      await invoke(command);
    } catch (failure) {
      console.error(`❌ Failed to ${verb} recording:`, failure);
      throw new Error(errorText(failure));
    }
    const stored = storedRecording();
    const record = stored && change(stored);
    storeRecording(record);
    return record;
  }

  static async isRecording(): Promise<boolean> {
    try {
      return await invoke<boolean>("is_recording");
    } catch (failure) {
      console.error("❌ Failed to check recording status:", failure);
      return false;
    }
  }

  // A recording that runs while this page starts afresh: its stored state, with the path only
  // when it is a recording file in Downloads. Null when the recorder is idle.
  static async runningRecording(): Promise<RunningRecording | null> {
    if (!(await RecordingService.isRecording())) {
      storeRecording(null);
      return null;
    }
    const stored = storedRecording();
    const downloads = await shellService.downloadDir().catch(() => "");
    if (!stored || !isRecordingPath(stored.outputPath, downloads)) {
      console.warn("⚠️ The recorder is running, but its file is not known");
      return { outputPath: null, ...startedStopwatch(Date.now()) };
    }
    RecordingService.currentRecordingPath = stored.outputPath;
    return stored;
  }

  static getCurrentRecordingPath(): string | null {
    return RecordingService.currentRecordingPath;
  }

  // The recording file's bytes as base64.
  static readAudioFile(path: string): Promise<string> {
    return invoke<string>("read_audio_file", { path });
  }

  // Both tell the main window, which also polls the shared storage for the same news.
  static notifyRecordingStarted(noteTitle: string): Promise<unknown> {
    return invoke("notify_recording_started", { noteTitle });
  }

  static notifyNoteCreated(noteTitle: string): Promise<unknown> {
    return invoke("notify_note_created", { noteTitle });
  }
}

export const recordingService = RecordingService;
