import { useEffect, useRef } from "react";
import { MainWindowRecordings } from "./main-window-recordings";
import { mainWindowPorts } from "./ports";

const pollIntervalMs = 500;

// Polls for recordings to process once, for the life of the main window's page, so that a
// recording is never run twice at once; it acts only while `signedIn`.
export function useMainWindowRecordings(signedIn: boolean) {
  const active = useRef(signedIn);
  useEffect(() => {
    active.current = signedIn;
  }, [signedIn]);

  useEffect(() => {
    let timer: ReturnType<typeof setInterval> | undefined;
    let mounted = true;
    mainWindowPorts().then(
      (ports) => {
        if (!mounted) return;
        const recordings = new MainWindowRecordings(ports);
        timer = setInterval(() => recordings.tick(active.current), pollIntervalMs);
      },
      (error) => console.error("❌ Failed to load the recording clients:", error),
    );
    return () => {
      mounted = false;
      clearInterval(timer);
    };
  }, []);
}
