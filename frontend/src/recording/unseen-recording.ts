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

// A recording stored as in progress while no pop-up page shows it, or while the recorder is idle,
// for this long is stopped, when its recorder still runs, and processed by the main window. The
// wait also lets the storage writes of a pop-up that just closed, started or stopped a recording
// reach this window first.
export const unseenLimitMs = 3000;

export interface UnseenPorts
  extends Pick<PipelinePorts, "store" | "now" | "monotonic" | "isRecording" | "stopRecorder"> {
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
// native side's facts count (a window of the pop-up's label with a live page, the recorder
// running), never this window's copy of the storage, which may lag behind a pop-up that is
// loading or has just handed the recording over.
export class UnseenRecording {
  private since: number | null = null;
  // While the pop-up shows a running recording, the recorder is asked again only after the limit.
  private runningSeen: number | null = null;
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
    void this.look(downloadDir).finally(() => (this.looking = false));
  }

  private async look(downloadDir: string) {
    const label = readInProgress(this.ports.store)?.outputPath;
    try {
      if (!(await this.unseen())) {
        this.since = null;
        return;
      }
      const now = this.ports.monotonic();
      this.since ??= now;
      if (now - this.since < unseenLimitMs) return;
      if (await this.ports.isRecording()) {
        console.log("⏹️ Stopping a recording that no window shows:", label);
        await this.ports.stopRecorder();
      }
      this.since = null;
      // Read after the stop. A record that cannot be read names no owner and no file: it goes,
      // so that nothing polls for it again.
      const recorded = readInProgress(this.ports.store);
      if (recorded) this.handOver(recorded, downloadDir);
      else this.drop();
    } catch (error) {
      this.sayOnce(`stop ${label}`, () =>
        console.error("❌ Could not hand over a recording that no window shows:", error),
      );
    }
  }

  // No live pop-up page shows the recording, or the recorder no longer records it.
  private async unseen(): Promise<boolean> {
    if ((await this.ports.popupPage()) !== "live") return true;
    const monotonic = this.ports.monotonic();
    if (this.runningSeen !== null && monotonic - this.runningSeen < unseenLimitMs) return false;
    const running = await this.ports.isRecording();
    this.runningSeen = running ? monotonic : null;
    return !running;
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

  private drop() {
    const text = this.ports.store.read(storageKeys.recordingInProgress);
    if (text === null) return;
    this.ports.store.remove(storageKeys.recordingInProgress);
    console.error("❌ Dropped a stored recording that cannot be read and names no owner:", text);
  }

  private sayOnce(line: string, say: () => void) {
    if (this.said.has(line)) return;
    this.said.add(line);
    say();
  }
}
