import type { PageState } from "../services/shell.service";
import { handoverKey, type RecordingInProgressRecord, storageKeys } from "../services/storage";
import { isRecordingPath, noteTitle, recordingId } from "./names";
import type { PipelinePorts } from "./pipeline";
import { hasProgress, readClaim, readInProgress, writeRecording } from "./records";

// A recording stored as in progress while no pop-up page shows it for this long is stopped, when
// its recorder still runs, and processed by the main window. The wait also lets the storage
// writes of a pop-up that just closed reach this window first.
export const unseenLimitMs = 3000;

export interface UnseenPorts
  extends Pick<PipelinePorts, "store" | "now" | "monotonic" | "isRecording" | "stopRecorder"> {
  // The pop-up's page as the native side knows it.
  popupPage(): Promise<PageState>;
}

// The main window's watch over a recording whose pop-up page ended without FINISH (its window
// closed for it, its web process gone) or whose recorder was stopped by another than the pop-up:
// such a recording is stopped and handed over to the main window, for the owner kept with it, as
// FINISH would, and its record of being in progress goes. Only the native side's facts count (a
// window of the pop-up's label with a live page), never this window's copy of the storage, which
// may lag behind a pop-up that is loading or has just handed the recording over.
export class UnseenRecording {
  private since: number | null = null;
  private looking = false;
  private readonly said = new Set<string>();

  constructor(private readonly ports: UnseenPorts) {}

  // At every poll while a recording is stored as in progress; `downloadDir` once known.
  check(downloadDir: string | null) {
    if (this.ports.store.read(storageKeys.recordingInProgress) === null || downloadDir === null) {
      this.since = null;
      return;
    }
    if (this.looking) return;
    this.looking = true;
    void this.look(readInProgress(this.ports.store), downloadDir).finally(() => (this.looking = false));
  }

  // `recorded` is null when the stored record cannot be read: the recorder is stopped all the
  // same, and the record left alone.
  private async look(recorded: RecordingInProgressRecord | null, downloadDir: string) {
    try {
      if ((await this.ports.popupPage()) === "live") {
        this.since = null;
        return;
      }
      const now = this.ports.monotonic();
      this.since ??= now;
      if (now - this.since < unseenLimitMs) return;
      if (await this.ports.isRecording()) {
        console.log("⏹️ Stopping a recording that no window shows:", recorded?.outputPath);
        await this.ports.stopRecorder();
      }
      this.since = null;
      if (recorded) this.handOver(recorded, downloadDir);
      else console.error("❌ The stopped recording's record cannot be read; it is left alone");
    } catch (error) {
      this.sayOnce(`stop ${recorded?.outputPath}`, () =>
        console.error("❌ Could not stop a recording that no window shows:", error),
      );
    }
  }

  // The stopped recording becomes a hand-over to the main window, unless the pop-up handed it
  // over already.
  private handOver(recorded: RecordingInProgressRecord, downloadDir: string) {
    const { store } = this.ports;
    const { outputPath: audioPath } = recorded;
    if (!isRecordingPath(audioPath, downloadDir)) {
      console.error("❌ The stopped recording is not a recording in Downloads; it is left alone:", audioPath);
      return;
    }
    if (readInProgress(store)?.outputPath === audioPath) store.remove(storageKeys.recordingInProgress);
    const id = recordingId(audioPath);
    if (store.read(handoverKey(storageKeys.audioToProcess, id)) !== null || hasProgress(store, id)) return;
    const now = this.ports.now();
    writeRecording(store, id, {
      audioPath,
      noteTitle: noteTitle(new Date(now)),
      timestamp: now,
      userId: recorded.userId ?? readClaim(store, id),
      holder: "main",
      leaseUntil: now,
      stopped: true,
    });
    console.log("📥 The main window processes the recording:", audioPath);
  }

  private sayOnce(line: string, say: () => void) {
    if (this.said.has(line)) return;
    this.said.add(line);
    say();
  }
}
