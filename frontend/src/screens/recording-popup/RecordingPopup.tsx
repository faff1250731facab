import { Maximize2, Pause, Play, Settings, Sparkles, Square } from "lucide-react";
import { type MouseEvent, useCallback, useEffect, useRef, useState } from "react";
import type { PopupRecordings } from "../../recording/popup-recordings";
import type { UnlistenFn } from "../../services/events";
import { elapsedHundredths, paused as pausedAt, resumed, startedStopwatch, type Stopwatch } from "../../recording/stopwatch";
import * as styles from "./bar-styles";
import { formatClock } from "./clock";
import { closeOwnWindow, ownWindow, type OwnWindow } from "./own-window";
import { useSystemDark } from "./use-system-dark";

// The clients load when first needed, so the pop-up's own script stays small.
const recordingClient = async () => (await import("../../services/recording.service")).recordingService;
const popupRecordings = async (closeWindow: () => void) => {
  const [{ PopupRecordings }, { popupPorts }] = await Promise.all([
    import("../../recording/popup-recordings"),
    import("../../recording/ports"),
  ]);
  return new PopupRecordings(await popupPorts(closeWindow));
};

const clockTickMs = 10;
// Leases on the recordings processed here are kept and checked this often.
const recordingsTickMs = 500;

export function RecordingPopup() {
  const [recording, setRecording] = useState(false);
  const [paused, setPaused] = useState(false);
  // True while a start, or the look for a running recording at mount, is pending.
  const [starting, setStarting] = useState(true);
  const [watch, setWatch] = useState<Stopwatch>(() => startedStopwatch(Date.now()));
  const [now, setNow] = useState(() => Date.now());
  const [handle, setHandle] = useState<OwnWindow | null>(null);
  const dark = useSystemDark();
  const scheme: styles.Scheme = dark ? "dark" : "light";
  const recordingRef = useRef(false);
  const handleRef = useRef<OwnWindow | null>(null);
  const recordings = useRef<PopupRecordings | null>(null);

  const show = useCallback((running: boolean, isPaused = false, from?: Stopwatch) => {
    recordingRef.current = running;
    setRecording(running);
    setPaused(isPaused);
    setWatch(from ?? startedStopwatch(Date.now()));
    setNow(Date.now());
  }, []);

  useEffect(() => {
    const loaded = popupRecordings(() => closeOwnWindow(handleRef.current));
    // The window manager's close acts as FINISH.
    const closeRequested = () => {
      console.log("🚪 The window manager asks to close the pop-up");
      loaded.then(
        (controller) => controller.finish(() => show(false)),
        () => closeOwnWindow(handleRef.current),
      );
    };
    let unlistenClose: Promise<UnlistenFn | null> = Promise.resolve(null);
    try {
      handleRef.current = ownWindow();
      setHandle(handleRef.current);
      console.log("✅ Window reference stored successfully");
      unlistenClose = handleRef.current.onCloseRequested(closeRequested).catch((error: unknown) => {
        console.error("❌ Could not listen for the window's close:", error);
        return null;
      });
    } catch (error) {
      console.error("❌ Error getting window reference:", error);
    }
    let live = true;
    let timer: ReturnType<typeof setInterval> | undefined;
    loaded
      .then(async (controller) => {
        if (!live) return;
        recordings.current = controller;
        timer = setInterval(() => controller.tick(), recordingsTickMs);
        // A recording this page did not start (the page was reloaded or reopened) is shown with Stop.
        const running = await controller.adoptRunning();
        if (!running) return;
        console.log("🔁 A recording is running:", running.outputPath);
        show(true, running.pausedAt !== null, running);
      })
      .catch((error) => console.error("❌ Failed to check recording status:", error))
      .finally(() => setStarting(false));
    return () => {
      live = false;
      clearInterval(timer);
      void unlistenClose.then((unlisten) => unlisten?.());
    };
  }, [show]);

  useEffect(() => {
    if (!recording || paused) return;
    const timer = setInterval(() => setNow(Date.now()), clockTickMs);
    return () => clearInterval(timer);
  }, [recording, paused]);

  const onRecord = async () => {
    if (recordingRef.current || starting || !recordings.current || recordings.current.isFinishing()) return;
    setStarting(true);
    try {
      const path = await recordings.current.record();
      show(true);
      console.log("✅ Recording started:", path);
    } catch (error) {
      console.error("❌ Failed to start recording:", error);
      alert(`Failed to start recording: ${String(error)}`);
    } finally {
      setStarting(false);
    }
  };

  const onPauseOrResume = async (pause: boolean) => {
    if (!recordingRef.current || paused === pause) return;
    const at = Date.now();
    try {
      const client = await recordingClient();
      await (pause ? client.pauseRecording(at) : client.resumeRecording(at));
      setWatch((current) => (pause ? pausedAt(current, at) : resumed(current, at)));
      setPaused(pause);
      setNow(at);
      console.log(pause ? "⏸️ Recording paused" : "▶️ Recording resumed");
    } catch (error) {
      alert(error instanceof Error ? error.message : String(error));
    }
  };

  // The recording is then processed here, while the bar is usable again.
  const onStop = async () => {
    if (!recordingRef.current || !recordings.current) return;
    let path: string;
    try {
      path = await recordings.current.stop();
    } catch (error) {
      console.error("❌ Failed to stop recording:", error);
      alert(`Failed to stop recording: ${String(error)}`);
      if (!(await (await recordingClient()).isRecording())) show(false);
      return;
    }
    show(false);
    console.log("✅ Recording stopped:", path);
  };

  const onFinishClick = async (event: MouseEvent) => {
    console.log("🟡 FINISH button onClick fired!", event.type);
    event.preventDefault();
    event.stopPropagation();
    if (recordings.current) await recordings.current.finish(() => show(false));
    else closeOwnWindow(handle);
  };

  const onBarMouseDown = (event: MouseEvent) => {
    if ((event.target as Element).closest("button,input")) return;
    console.log("🎯 Mouse down on drag area, starting drag...");
    handle!.startDragging().then(
      () => console.log("✅ Drag started successfully"),
      (error) => console.error("❌ Error starting drag:", error),
    );
  };

  const recordBusy = recording || starting;
  const hundredths = recording ? elapsedHundredths(watch, now) : 0;
  return (
    <div className={styles.barPage}>
      <div
        className={styles.bar[scheme]}
        data-wexo-drag-region=""
        style={styles.dragArea}
        onMouseDown={handle ? onBarMouseDown : undefined}
      >
        <div className={styles.leftGroup}>
          <button
            type="button"
            className={styles.recordButton[recordBusy ? "busy" : "idle"][scheme]}
            style={styles.noDrag}
            disabled={recordBusy}
            onClick={() => void onRecord()}
          >
            RECORD
          </button>
          {recording && !paused && (
            <button type="button" title="Pause" className={styles.iconButtonClass("pause", scheme)} style={styles.noDrag} onClick={() => void onPauseOrResume(true)}>
              <Pause className={styles.icon} />
            </button>
          )}
          {recording && paused && (
            <button type="button" title="Resume" className={styles.iconButtonClass("resume", scheme)} style={styles.noDrag} onClick={() => void onPauseOrResume(false)}>
              <Play className={styles.icon} />
            </button>
          )}
          {recording && (
            <button type="button" title="Stop" className={styles.iconButtonClass("stop", scheme)} style={styles.noDrag} onClick={() => void onStop()}>
              <Square className={styles.icon} />
            </button>
          )}
          <button type="button" title="Settings" className={styles.iconButtonClass("plain", scheme)} style={styles.noDrag} onClick={() => console.log("Settings clicked")}>
            <Settings className={styles.icon} />
          </button>
        </div>
        <div className={styles.clock[scheme]} data-testid="recording-clock">
          {formatClock(hundredths)}
        </div>
        <div className={styles.rightGroup}>
          <button type="button" title="Maximize" className={styles.iconButtonClass("plain", scheme)} style={styles.noDrag} onClick={() => console.log("Maximize clicked")}>
            <Maximize2 className={styles.icon} />
          </button>
          <button type="button" title="AI Enhancement" className={styles.iconButtonClass("ai", scheme)} style={styles.noDrag} onClick={() => console.log("AI Enhancement clicked")}>
            <Sparkles className={styles.icon} />
          </button>
          <button
            type="button"
            className={styles.finishButton[scheme]}
            style={styles.noDrag}
            onMouseDown={(event) => {
              console.log("🟡 FINISH button onMouseDown fired!");
              event.stopPropagation();
            }}
            onClick={(event) => void onFinishClick(event)}
          >
            FINISH
          </button>
        </div>
      </div>
    </div>
  );
}
