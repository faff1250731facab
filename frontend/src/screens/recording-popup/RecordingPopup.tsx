import { Maximize2, Pause, Play, Settings, Sparkles, Square } from "lucide-react";
import { type MouseEvent, useEffect, useState, useSyncExternalStore } from "react";
import { elapsedHundredths } from "../../recording/stopwatch";
import * as styles from "./bar-styles";
import { formatClock } from "./clock";
import { PopupBar } from "./popup-bar";
import { useSystemDark } from "./use-system-dark";

const clockTickMs = 10;

export function RecordingPopup() {
  const [bar] = useState(() => new PopupBar());
  const { recording, paused, starting, watch, draggable } = useSyncExternalStore(bar.subscribe, () => bar.state);
  const [now, setNow] = useState(() => Date.now());
  const dark = useSystemDark();
  const scheme: styles.Scheme = dark ? "dark" : "light";

  useEffect(() => bar.mount(), [bar]);

  useEffect(() => {
    setNow(Date.now());
    if (!recording || paused) return;
    const timer = setInterval(() => setNow(Date.now()), clockTickMs);
    return () => clearInterval(timer);
  }, [recording, paused, watch]);

  const onRecord = () => void bar.record();
  const onPauseOrResume = (pause: boolean) => void bar.pauseOrResume(pause);
  const onStop = () => void bar.stop();

  const onFinishClick = async (event: MouseEvent) => {
    console.log("🟡 FINISH button onClick fired!", event.type);
    event.preventDefault();
    event.stopPropagation();
    await bar.finish();
  };

  const onBarMouseDown = (event: MouseEvent) => {
    if ((event.target as Element).closest("button,input")) return;
    bar.startDragging();
  };

  const recordBusy = recording || starting;
  const hundredths = recording ? elapsedHundredths(watch, now) : 0;
  return (
    <div className={styles.barPage}>
      <div
        className={styles.bar[scheme]}
        data-wexo-drag-region=""
        style={styles.dragArea}
        onMouseDown={draggable ? onBarMouseDown : undefined}
      >
        <div className={styles.leftGroup}>
          <button
            type="button"
            className={styles.recordButton[recordBusy ? "busy" : "idle"][scheme]}
            style={styles.noDrag}
            disabled={recordBusy}
            onClick={onRecord}
          >
            RECORD
          </button>
          {recording && !paused && (
            <button type="button" title="Pause" className={styles.iconButtonClass("pause", scheme)} style={styles.noDrag} onClick={() => onPauseOrResume(true)}>
              <Pause className={styles.icon} />
            </button>
          )}
          {recording && paused && (
            <button type="button" title="Resume" className={styles.iconButtonClass("resume", scheme)} style={styles.noDrag} onClick={() => onPauseOrResume(false)}>
              <Play className={styles.icon} />
            </button>
          )}
          {recording && (
            <button type="button" title="Stop" className={styles.iconButtonClass("stop", scheme)} style={styles.noDrag} onClick={onStop}>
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
