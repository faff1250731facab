import { useEffect, useRef } from "react";
import { MainWindowRecordings } from "./main-window-recordings";
import { mainWindowPorts } from "./ports";
import { holdsRecordings } from "./records";
import { pollStorage, type StoragePoll } from "./storage-poll";

const pollIntervalMs = 500;

// Polls for recordings to process once, for the life of the main window's page, so that a
// recording is never run twice at once; it acts only while `signedIn`. The poll sleeps while
// storage holds no recording.
export function useMainWindowRecordings(signedIn: boolean) {
  const active = useRef(signedIn);
  useEffect(() => {
    active.current = signedIn;
  }, [signedIn]);

  useEffect(() => {
    let poll: StoragePoll | undefined;
    let mounted = true;
    mainWindowPorts().then(
      (ports) => {
        if (!mounted) return;
        const recordings = new MainWindowRecordings(ports);
        poll = pollStorage(
          () => recordings.tick(active.current),
          () => holdsRecordings(ports.store),
          pollIntervalMs,
        );
      },
      (error) => console.error("❌ Failed to load the recording clients:", error),
    );
    return () => {
      mounted = false;
      poll?.stop();
    };
  }, []);
}
