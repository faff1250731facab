import { storage } from "../services/storage";
import { writeNoteCreated } from "./handover";
import { newPipelineTicket, type PipelineTicket } from "./pipeline-ticket";
import {
  checkSession,
  ensureNotEmpty,
  failureMessage,
  insertTranscript,
  notifyNoteCreated,
  readRecording,
  saveNote,
  signedInUser,
  transcribeWithinLimit,
  uploadFile,
} from "./pipeline-steps";

class HandedOver extends Error {}

// Stop's pipeline in the pop-up: reports every failure itself and never fails outward.
export async function runPopupPipeline(audioPath: string, ticket: PipelineTicket = newPipelineTicket(audioPath)) {
  const { title } = ticket;
  const unlessHandedOver = () => {
    if (ticket.handedOver) throw new HandedOver();
  };
  try {
    console.log("🎙️ Starting audio processing workflow...");
    console.log("📁 Audio path:", audioPath);

    console.log("📖 Step 1: Reading audio file...");
    console.log("📁 Audio path:", audioPath);
    const base64 = await readRecording(audioPath);
    console.log("✅ Audio file read successfully");
    console.log("📊 Base64 data length:", base64.length);

    const file = uploadFile(base64);
    console.log("✅ Audio file created:", file.name, file.size, file.type);
    ensureNotEmpty(file);

    await checkSession();
    unlessHandedOver();
    console.log("🤖 Step 2: Transcribing and enhancing...");
    const transcript = await transcribeWithinLimit(file);
    console.log("✅ Transcription completed:", `${transcript.slice(0, 100)}...`);
    unlessHandedOver();

    console.log("👤 Step 3: Getting user info...");
    const user = await signedInUser();
    console.log("✅ User:", user.id);

    ticket.saving = true;
    console.log("📝 Step 4: Saving to notes...");
    await saveNote(user.id, title, transcript);
    console.log("✅ Note created successfully");

    console.log("🔍 Step 5: Inserting to RAG...");
    await insertTranscript(user.id, transcript, ticket.startedAt);
    console.log("✅ Document inserted to RAG");
    console.log("🎉 Workflow completed successfully!");

    writeNoteCreated(storage, { noteTitle: title, timestamp: Date.now() });
    console.log("✅ localStorage updated for note_created");
    await notifyNoteCreated(title).then(
      () => console.log("✅ note-created notification sent"),
      (error) => console.warn("⚠️ Failed to send note-created notification:", error),
    );
  } catch (failure) {
    if (failure instanceof HandedOver) {
      console.log("📤 Recording handed to the main window:", audioPath);
      return;
    }
    console.error("❌ Failed to process recording:", failure);
    alert(`Recording processing failed:\n${failureMessage(failure)}\n\nCheck console for details.`);
    try {
      writeNoteCreated(storage, { noteTitle: title, timestamp: Date.now(), error: true });
      console.log("✅ Error notification sent via localStorage");
    } catch (error) {
      console.error("❌ Failed to write note_created:", error);
    }
    await notifyNoteCreated(title).catch((error) =>
      console.warn("⚠️ Failed to send error notification:", error),
    );
  }
}
