import type { PageState } from "../services/shell.service";
import {
  type AudioToProcessRecord,
  handoverKey,
  type KeyValueStore,
  type RecordingInProgressRecord,
  storageKeys,
} from "../services/storage";
import { isRecordingPath, noteTitle, recordingId } from "./names";
import type { PipelinePorts } from "./pipeline";
import { hasProgress, readClaim, readInProgress, writeRecording } from "./records";
import { unseenLimitMs } from "./time-limits";

export interface UnseenPorts extends Pick<PipelinePorts, "store" | "now" | "monotonic" | "recordingPath" | "stopRecorder"> {
  // The pop-up's page as the native side knows it.
  popupPage(): Promise<PageState>;
}

// The recording becomes a hand-over to the main window, for the owner kept with it, unless it
// was handed over already; then its record of being in progress goes. One not known to be
// `stopped` is stopped by the main window first, should it still record. Throws when storage
// refuses the hand-over; the record then stays.
export function handOverStopped(
  store: KeyValueStore,
  recorded: RecordingInProgressRecord,
  now: number,
  stopped = true,
): AudioToProcessRecord | null {
  const { outputPath: audioPath } = recorded;
  const id = recordingId(audioPath);
  let record: AudioToProcessRecord | null = null;
  if (store.read(handoverKey(storageKeys.audioToProcess, id)) === null && !hasProgress(store, id)) {
    record = {
      audioPath,
      noteTitle: noteTitle(new Date(now)),
      timestamp: now,
      userId: recorded.userId ?? readClaim(store, id),
      holder: "main",
      leaseUntil: now,
      stopped,
    };
    writeRecording(store, id, record);
    console.log("📥 The main window processes the recording:", audioPath);
  }
  if (readInProgress(store)?.outputPath === audioPath) store.remove(storageKeys.recordingInProgress);
  return record;
}

// The main window's watch over a recording whose pop-up page ended without FINISH (its window
// closed for it, its web process gone), whose recorder was stopped by another than the pop-up, or
// that the program's end cut off: such a recording is stopped and handed over to the main window,
// for the owner kept with it, as FINISH would, and its record of being in progress goes. Only the
// native side's facts count (a window of the pop-up's label with a live page, the file the
// recorder records), never this window's copy of the storage, which may lag behind a pop-up that
// is loading or has just handed the recording over.
// The watch acts only on what it saw unchanged for the whole limit: the same stored record, the
// same file recording (or none) and the same state of the pop-up's page. It stops that file and
// no other, so a recording started meanwhile goes on, and it hands over only the record it
// watched, so a record that RECORD has just written for a start yet to reach the recorder stays.
export class UnseenRecording {
  private watched: { sight: string; since: number } | null = null;
  // While the pop-up shows the recording that the record names, the recorder is asked again
  // only after the limit.
  private runningSeen: { path: string; at: number } | null = null;
  private looking = false;
  private readonly said = new Set<string>();

  constructor(private readonly ports: UnseenPorts) {}

  // At every poll while a recording is stored as in progress; `downloadDir` once known.
  check(downloadDir: string | null) {
    if (this.ports.store.read(storageKeys.recordingInProgress) === null || downloadDir === null) {
      this.watched = null;
      return;
    }
    if (this.looking) return;
    this.looking = true;
    void this.look(downloadDir).finally(() => (this.looking = false));
  }

  private async look(downloadDir: string) {
    const text = this.ports.store.read(storageKeys.recordingInProgress);
    if (text === null) return;
    // A record that cannot be read names no file: it is watched by its text.
    const watchedFile = readInProgress(this.ports.store)?.outputPath ?? null;
    try {
      const seen = await this.unseen(watchedFile);
      if (seen === null) {
        this.watched = null;
        return;
      }
      const sight = JSON.stringify([watchedFile ?? text, seen.recording, seen.page]);
      const now = this.ports.monotonic();
      if (this.watched?.sight !== sight) {
        this.watched = { sight, since: now };
        return;
      }
      if (now - this.watched.since < unseenLimitMs) return;
      this.watched = null;
      await this.settle(text, watchedFile, seen.recording, downloadDir);
    } catch (error) {
      this.sayOnce(`stop ${watchedFile ?? text}`, () =>
        console.error("❌ Could not hand over a recording that no window shows:", error),
      );
    }
  }

  // The recording as the native side tells: null while a live pop-up page shows the recorder
  // recording the file; else the file the recorder records (or null) and the pop-up page's state.
  private async unseen(file: string | null): Promise<{ recording: string | null; page: PageState } | null> {
    const page = await this.ports.popupPage();
    const monotonic = this.ports.monotonic();
    const cached = this.runningSeen;
    if (page === "live" && file !== null && cached?.path === file && monotonic - cached.at < unseenLimitMs) return null;
    const recording = await this.ports.recordingPath();
    const shown = page === "live" && (file === null ? recording !== null : recording === file);
    this.runningSeen = shown && recording !== null ? { path: recording, at: monotonic } : null;
    return shown ? null : { recording, page };
  }

  // Stops the watched file if the recorder records it, then hands it over, or drops a record
  // that cannot be read; either only while the record is still the one watched.
  private async settle(text: string, file: string | null, recording: string | null, downloadDir: string) {
    // For a record that cannot be read, the file the recorder recorded all along.
    const stopped = file ?? recording;
    if (stopped !== null && stopped === recording) {
      console.log("⏹️ Stopping a recording that no window shows:", stopped);
      await this.ports.stopRecorder(stopped);
    }
    const recorded = readInProgress(this.ports.store);
    if (file === null) {
      if (this.ports.store.read(storageKeys.recordingInProgress) === text) this.drop(text);
    } else if (recorded?.outputPath === file) this.handOver(recorded, downloadDir);
  }

  private handOver(recorded: RecordingInProgressRecord, downloadDir: string) {
    if (!isRecordingPath(recorded.outputPath, downloadDir)) {
      this.sayOnce(`outside ${recorded.outputPath}`, () =>
        console.error(
          "❌ The stopped recording is not a recording in Downloads; it is left alone:",
          recorded.outputPath,
        ),
      );
      return;
    }
    handOverStopped(this.ports.store, recorded, this.ports.now());
  }

  private drop(text: string) {
    this.ports.store.remove(storageKeys.recordingInProgress);
    console.error("❌ Dropped a stored recording that cannot be read and names no owner:", text);
  }

  private sayOnce(line: string, say: () => void) {
    if (this.said.has(line)) return;
    this.said.add(line);
    say();
  }
}
