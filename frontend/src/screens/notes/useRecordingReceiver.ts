import { useEffect, useState } from "react";
import { processInMainWindow } from "../../recording/processInMainWindow";
import { authService } from "../../services/auth.service";
import { listen, type UnlistenFn } from "../../services/events";
import { shellService } from "../../services/shell.service";
import { storage } from "../../services/storage";
import { announceTitle, newReceiverState, receiverTick, removeTitle } from "./recording-receiver";

const pollIntervalMs = 500;

interface TitlePayload {
  noteTitle?: string;
}

const signedInUserId = (): string | null => authService.storedUser()?.id ?? null;

// The notes grid's side of the recording hand-over: polls the shared storage, listens to the
// pop-up's events, shows a placeholder per recording being processed and processes the
// recordings handed over. Returns the placeholders' titles.
export function useRecordingReceiver(loadNotes: () => Promise<void>) {
  const [processingNotes, setProcessingNotes] = useState<readonly string[]>([]);

  useEffect(() => {
    console.log("🏠 HomePage mounted, setting up listeners...");
    const state = newReceiverState();
    const publish = () => setProcessingNotes(state.processingNotes);
    const dropTitle = (title: string) => {
      removeTitle(state, title);
      publish();
    };
    let mounted = true;
    let downloadDir: string | null = null;
    shellService.downloadDir().then(
      (folder) => (downloadDir = folder),
      (error) => console.error("❌ Downloads folder unknown, hand-overs wait:", error),
    );

    const timer = setInterval(() => {
      const ctx = { store: storage, now: Date.now(), userId: signedInUserId(), downloadDir };
      const { process, reload } = receiverTick(state, ctx);
      publish();
      for (const { audioPath, noteTitle, userId } of process) {
        void processInMainWindow(audioPath, noteTitle, { userId, removeTitle: dropTitle, reloadNotes: loadNotes });
      }
      if (reload) void loadNotes();
    }, pollIntervalMs);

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
          announceTitle(state, payload.noteTitle, Date.now());
          publish();
        });
        if (!keep(started)) return;
        const created = await listen<TitlePayload>("note-created", ({ payload }) => {
          console.log("📡 note-created event received:", payload);
          if (!payload?.noteTitle) return;
          dropTitle(payload.noteTitle);
          void loadNotes();
        });
        if (keep(created)) console.log("✅ Event listeners registered");
      } catch (error) {
        console.error("❌ Failed to set up event listeners:", error);
      }
    })();

    return () => {
      mounted = false;
      console.log("🧹 HomePage unmounting, cleaning up...");
      clearInterval(timer);
      for (const unlisten of unlisteners) void unlisten();
    };
  }, [loadNotes]);

  return { processingNotes };
}
