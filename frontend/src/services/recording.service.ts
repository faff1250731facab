import { errorText, invoke as bridgeInvoke } from "./bridge";

export type Invoke = <T>(command: string, args?: Record<string, unknown>) => Promise<T>;

// The page's client of the process-wide recorder's commands. A stop, pause or resume names the
// file it is meant for, and the recorder refuses it while another file records.
export class RecordingService {
  constructor(private readonly invoke: Invoke = bridgeInvoke) {}

  start(outputPath: string): Promise<unknown> {
    return this.invoke("start_desktop_recording", { outputPath });
  }

  stop(outputPath: string): Promise<unknown> {
    return this.invoke("stop_desktop_recording", { outputPath });
  }

  // Stops the file when the recorder records it; a recorder that records another file, or
  // none, does not record it.
  async stopFile(outputPath: string): Promise<void> {
    try {
      await this.stop(outputPath);
    } catch (failure) {
      if (!refusedForAnotherFile(failure)) throw failure;
      console.log("ℹ️ The recorder records another file, so this one is stopped already:", outputPath);
    }
  }

  pause(outputPath: string): Promise<unknown> {
    return this.invoke("pause_desktop_recording", { outputPath });
  }

  resume(outputPath: string): Promise<unknown> {
    return this.invoke("resume_desktop_recording", { outputPath });
  }

  async isRecording(): Promise<boolean> {
    try {
      return await this.invoke<boolean>("is_recording");
    } catch (failure) {
      console.error("❌ Failed to check recording status:", failure);
      return false;
    }
  }

  // The file the recorder records, also when its recording ended on its own; null when idle, or
  // when the recorder cannot be asked.
  async recordingPath(): Promise<string | null> {
    try {
      return await this.invoke<string | null>("get_recording_path");
    } catch (failure) {
      console.error("❌ Failed to check recording status:", failure);
      return null;
    }
  }

  // The recording file's bytes as base64.
  readAudioFile(path: string): Promise<string> {
    return this.invoke<string>("read_audio_file", { path });
  }

  // Both tell the main window, which also polls the shared storage for the same news.
  notifyRecordingStarted(noteTitle: string): Promise<unknown> {
    return this.invoke("notify_recording_started", { noteTitle });
  }

  notifyNoteCreated(noteTitle: string): Promise<unknown> {
    return this.invoke("notify_note_created", { noteTitle });
  }
}

// The recorder's refusal of a stop, pause or resume that names another file than the one it
// records: the named file is not being recorded.
const refusedForAnotherFile = (failure: unknown) =>
  errorText(failure).endsWith(": another file is being recorded");

export const recordingService = new RecordingService();
