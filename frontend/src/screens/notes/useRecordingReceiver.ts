import { useEffect, useState } from "react";
import { holdsRecordings } from "../../recording/records";
import { onRecordingSettled } from "../../recording/settled";
import { pollStorage } from "../../recording/storage-poll";
import { authService } from "../../services/auth.service";
import { listen, type UnlistenFn } from "../../services/events";
import { storage } from "../../services/storage";
import {
  announceStarted,
  newReceiverState,
  type ReceiverState,
  receiverTick,
  removeTitle,
  type TickContext,
} from "./recording-receiver";

const pollIntervalMs = 500;

interface TitlePayload {
  noteTitle?: string;
}

// The notes grid's side of the recordings: polls the shared storage (while it holds a recording)
// and listens to the pop-up's events and to the main window's own pipeline, and shows a
// placeholder per recording being processed. Returns the placeholders' titles, and why the
// recordings of some of them wait.
export function useRecordingReceiver(loadNotes: () => Promise<void>) {
  const [processingNotes, setProcessingNotes] = useState<readonly string[]>([]);
  const [waitingNotes, setWaitingNotes] = useState<ReceiverState["waiting"]>({});

  useEffect(() => {
    console.log("🏠 HomePage mounted, setting up listeners...");
    const state = newReceiverState();
    let published = state.processingNotes;
    let publishedWaiting = state.waiting;
    const publish = () => {
      if (state.waiting !== publishedWaiting) {
        publishedWaiting = state.waiting;
        setWaitingNotes(publishedWaiting);
      }
      if (state.processingNotes === published) return;
      published = state.processingNotes;
      setProcessingNotes(published);
    };
    const dropTitle = (title: string) => {
      removeTitle(state, title);
      publish();
      void loadNotes();
    };
    let mounted = true;
    const context = (): TickContext => ({
      store: storage,
      // Only this page's own waits are timed: a change of the system clock does not move them.
      now: performance.now(),
      userId: authService.signedInUser()?.id ?? null,
    });

    const poll = pollStorage(
      () => {
        const reload = receiverTick(state, context());
        publish();
        if (reload) void loadNotes();
      },
      // An announced placeholder is dropped, and a heard title shown, after a while even if
      // nothing is stored.
      () => state.awaiting.size > 0 || state.heard.size > 0 || holdsRecordings(storage),
      pollIntervalMs,
    );
    const unsettled = onRecordingSettled(dropTitle);

    const unlisteners: UnlistenFn[] = [];
    const keep = (unlisten: UnlistenFn) => {
      if (mounted) unlisteners.push(unlisten);
      else void unlisten();
      return mounted;
    };
    (async () => {
      try {
        const started = await listen<TitlePayload>("recording-started", ({ payload }) => {
          console.log("📡 recording-started event received:", payload);
          if (!payload?.noteTitle) return;
          announceStarted(state, context(), payload.noteTitle);
          publish();
          poll.wake();
        });
        if (!keep(started)) return;
        const created = await listen<TitlePayload>("note-created", ({ payload }) => {
          console.log("📡 note-created event received:", payload);
          if (payload?.noteTitle) dropTitle(payload.noteTitle);
        });
        if (keep(created)) console.log("✅ Event listeners registered");
      } catch (error) {
        console.error("❌ Failed to set up event listeners:", error);
      }
    })();

    return () => {
      mounted = false;
      console.log("🧹 HomePage unmounting, cleaning up...");
      poll.stop();
      unsettled();
      for (const unlisten of unlisteners) void unlisten();
    };
  }, [loadNotes]);

  return { processingNotes, waitingNotes };
}
