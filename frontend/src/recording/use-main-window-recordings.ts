import { useEffect, useRef } from "react";
import { MainWindowRecordings } from "./main-window-recordings";
import { mainWindowPorts } from "./ports";
import { holdsRecordings } from "./records";
import { pollStorage, type StoragePoll } from "./storage-poll";

const pollIntervalMs = 500;

// The main window's poll for recordings to process: it acts only while `active()`, and sleeps
// while storage holds no recording. `loaded` settles once the clients have loaded.
export function watchMainWindowRecordings(active: () => boolean): { loaded: Promise<void>; stop(): void } {
  let poll: StoragePoll | undefined;
  let stopped = false;
  const loaded = mainWindowPorts().then(
    (ports) => {
      if (stopped) return;
      const recordings = new MainWindowRecordings(ports);
      poll = pollStorage(
        () => recordings.tick(active()),
        () => holdsRecordings(ports.store),
        pollIntervalMs,
      );
    },
    (error) => console.error("❌ Failed to load the recording clients:", error),
  );
  return {
    loaded,
    stop() {
      stopped = true;
      poll?.stop();
    },
  };
}

// Polls for recordings to process once, for the life of the main window's page, so that a
// recording is never run twice at once; it acts only while `signedIn`.
export function useMainWindowRecordings(signedIn: boolean) {
  const active = useRef(signedIn);
  useEffect(() => {
    active.current = signedIn;
  }, [signedIn]);

  useEffect(() => {
    const watch = watchMainWindowRecordings(() => active.current);
    return () => watch.stop();
  }, []);
}
