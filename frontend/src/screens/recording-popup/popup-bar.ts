import type { PopupRecordings } from "../../recording/popup-recordings";
import { paused as pausedAt, resumed, startedStopwatch, type Stopwatch } from "../../recording/stopwatch";
import type { UnlistenFn } from "../../services/events";
import { closeOwnWindow, ownWindow, type OwnWindow } from "./own-window";

// What the bar shows: a recording this page started or took up, paused or not; a start, or the
// look for a running recording at mount, under way; the recording's stopwatch.
export interface BarState {
  recording: boolean;
  paused: boolean;
  starting: boolean;
  watch: Stopwatch;
  // The page holds its own window's handle, so the bar can drag the window.
  draggable: boolean;
}

// The recordings load when first needed, so the pop-up's own script stays small.
async function loadRecordings(closeWindow: () => void): Promise<PopupRecordings> {
  const [{ PopupRecordings }, { popupPorts }] = await Promise.all([
    import("../../recording/popup-recordings"),
    import("../../recording/ports"),
  ]);
  return new PopupRecordings(await popupPorts(closeWindow));
}

// Leases on the recordings processed here are kept and checked this often.
const recordingsTickMs = 500;

// The pop-up's bar apart from its looks: what each control does, and when it does nothing.
export class PopupBar {
  state: BarState = { recording: false, paused: false, starting: true, watch: startedStopwatch(Date.now()), draggable: false };
  // Settles once the recordings have loaded (or failed to).
  loaded: Promise<void> = Promise.resolve();
  private recordings: PopupRecordings | null = null;
  private handle: OwnWindow | null = null;
  private readonly listeners = new Set<() => void>();

  subscribe = (listener: () => void) => {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  };

  private set(change: Partial<BarState>) {
    this.state = { ...this.state, ...change };
    for (const listener of this.listeners) listener();
  }

  private show(recording: boolean, paused = false, from?: Stopwatch) {
    this.set({ recording, paused, watch: from ?? startedStopwatch(Date.now()) });
  }

  // Takes the window's handle, listens for the window manager's close, loads the recordings and
  // takes up a recording that already runs; answers the unmount.
  mount(): () => void {
    const loading = loadRecordings(() => closeOwnWindow(this.handle));
    // The window manager's close acts as FINISH.
    const closeRequested = () => {
      console.log("🚪 The window manager asks to close the pop-up");
      loading.then(
        (controller) => controller.finish(() => this.show(false)),
        () => closeOwnWindow(this.handle),
      );
    };
    let unlistenClose: Promise<UnlistenFn | null> = Promise.resolve(null);
    try {
      this.handle = ownWindow();
      this.set({ draggable: true });
      console.log("✅ Window reference stored successfully");
      unlistenClose = this.handle.onCloseRequested(closeRequested).catch((error: unknown) => {
        console.error("❌ Could not listen for the window's close:", error);
        return null;
      });
    } catch (error) {
      console.error("❌ Error getting window reference:", error);
    }
    let live = true;
    let timer: ReturnType<typeof setInterval> | undefined;
    const adopted = loading.then(async (controller) => {
      if (!live) return;
      this.recordings = controller;
      timer = setInterval(() => controller.tick(), recordingsTickMs);
      return controller.adoptRunning();
    });
    this.loaded = loading.then(
      () => {},
      () => {},
    );
    adopted
      .then((running) => {
        if (!running) return;
        // A recording this page did not start (the page was reloaded or reopened) is shown with Stop.
        console.log("🔁 A recording is running:", running.outputPath);
        this.show(true, running.pausedAt !== null, running);
      })
      .catch((error) => console.error("❌ Failed to check recording status:", error))
      .finally(() => this.set({ starting: false }));
    return () => {
      live = false;
      clearInterval(timer);
      void unlistenClose.then((unlisten) => unlisten?.());
    };
  }

  async record() {
    const recordings = this.recordings;
    if (this.state.recording || this.state.starting || !recordings || recordings.isFinishing()) return;
    this.set({ starting: true });
    try {
      const path = await recordings.record();
      this.show(true);
      console.log("✅ Recording started:", path);
    } catch (error) {
      console.error("❌ Failed to start recording:", error);
      alert(`Failed to start recording: ${String(error)}`);
    } finally {
      this.set({ starting: false });
    }
  }

  async pauseOrResume(pause: boolean) {
    const recordings = this.recordings;
    if (!this.state.recording || this.state.paused === pause || !recordings) return;
    const at = Date.now();
    try {
      await (pause ? recordings.pause(at) : recordings.resume(at));
      const { watch } = this.state;
      this.set({ watch: pause ? pausedAt(watch, at) : resumed(watch, at), paused: pause });
      console.log(pause ? "⏸️ Recording paused" : "▶️ Recording resumed");
    } catch (error) {
      alert(error instanceof Error ? error.message : String(error));
    }
  }

  // The recording is then processed here, while the bar is usable again.
  async stop() {
    const recordings = this.recordings;
    if (!this.state.recording || !recordings) return;
    let path: string;
    try {
      path = await recordings.stop();
    } catch (error) {
      console.error("❌ Failed to stop recording:", error);
      alert(`Failed to stop recording: ${String(error)}`);
      if (!recordings.hasRecording()) this.show(false);
      return;
    }
    this.show(false);
    console.log("✅ Recording stopped:", path);
  }

  async finish() {
    if (this.recordings) await this.recordings.finish(() => this.show(false));
    else closeOwnWindow(this.handle);
  }

  startDragging() {
    if (!this.handle) return;
    console.log("🎯 Mouse down on drag area, starting drag...");
    this.handle.startDragging().then(
      () => console.log("✅ Drag started successfully"),
      (error) => console.error("❌ Error starting drag:", error),
    );
  }
}
