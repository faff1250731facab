import { newHandoverId, writeAudioToProcess, writeRecordingStarted } from "../../recording/handover";
import { noteTitle } from "../../recording/names";
import type { PipelineTicket } from "../../recording/pipeline-ticket";
import { storage } from "../../services/storage";
import { ownWindow, type OwnWindow } from "./own-window";

// FINISH waits this long for pipelines that are already saving their note.
const savingWaitMs = 15_000;

export interface FinishContext {
  recording: boolean;
  stopRecording: () => Promise<string>;
  notifyRecordingStarted: (noteTitle: string) => Promise<unknown>;
  resetBar: () => void;
  // The pop-up's pipelines still running, with their completion.
  pipelines: Map<PipelineTicket, Promise<void>>;
  signedInUserId: () => Promise<string | null>;
  window: OwnWindow | null;
}

interface Handover {
  id: string;
  audioPath: string;
  noteTitle: string;
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

function announce(handovers: Handover[], userId: string | null): boolean {
  console.log("📡 Notifying main window...");
  try {
    for (const { id, noteTitle } of handovers) {
      writeRecordingStarted(storage, id, { noteTitle, timestamp: Date.now(), userId });
    }
    console.log("✅ localStorage updated");
    return true;
  } catch (error) {
    console.error("❌ Failed to notify main window:", error);
    return false;
  }
}

function closeWindow(window: OwnWindow | null) {
  if (window) {
    window.close().then(
      () => console.log("✅ Window closed successfully"),
      (error) => console.error("❌ Window close error:", error),
    );
    return;
  }
  try {
    ownWindow()
      .close()
      .then(
        () => console.log("✅ Window closed successfully"),
        (error) => console.error("❌ Error closing window:", error),
      );
  } catch (error) {
    console.error("❌ Error closing window:", error);
  }
}

// Stops a running recording, hands it and every recording whose pipeline has not begun saving
// to the main window, and closes the pop-up.
export async function finish(context: FinishContext) {
  console.log("🔴 FINISH BUTTON CLICKED - Starting close process");
  const handovers: Handover[] = [];
  if (context.recording) {
    console.log("⏹️ Stopping recording before closing...");
    try {
      const audioPath = await context.stopRecording();
      console.log("✅ Recording stopped successfully:", audioPath);
      handovers.push({ id: newHandoverId(Date.now()), audioPath, noteTitle: noteTitle(new Date()) });
      context.resetBar();
    } catch (error) {
      console.error("❌ Failed to stop recording:", error);
    }
  }
  const saving: Promise<void>[] = [];
  for (const [ticket, done] of context.pipelines) {
    if (ticket.saving) {
      saving.push(done);
      continue;
    }
    ticket.handedOver = true;
    handovers.push({ id: newHandoverId(Date.now()), audioPath: ticket.audioPath, noteTitle: ticket.title });
  }

  if (handovers.length > 0) {
    const userId = await context.signedInUserId();
    if (announce(handovers, userId)) {
      for (const { noteTitle } of handovers) {
        await context.notifyRecordingStarted(noteTitle).then(
          () => console.log("✅ recording-started notification sent"),
          (error) => console.warn("⚠️ Failed to send recording-started notification:", error),
        );
      }
      await sleep(200);
      console.log("⏱️ Waited 200ms for notification propagation");
    }
    console.log("🚪 Closing window...");
    for (const handover of handovers) {
      console.log("📤 Sending audio path to main window for processing...");
      try {
        const { id, audioPath, noteTitle } = handover;
        writeAudioToProcess(storage, id, { audioPath, noteTitle, timestamp: Date.now(), userId });
      } catch (error) {
        console.error("❌ Failed to hand the recording over:", error);
        alert(`The recording could not be handed over; it stays in ${handover.audioPath}`);
        return;
      }
      console.log("✅ Audio path saved to localStorage");
    }
  } else {
    console.warn("⚠️ No savedPath or noteTitle, skipping notification");
    console.log("savedPath:", null);
    console.log("noteTitle:", null);
    console.log("🚪 Closing window...");
  }
  await Promise.race([Promise.all(saving), sleep(savingWaitMs)]);
  closeWindow(context.window);
}
