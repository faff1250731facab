import {
  checkSession,
  ensureNotEmpty,
  failureMessage,
  insertTranscript,
  readRecording,
  saveNote,
  signedInUser,
  transcribeWithinLimit,
  uploadFile,
} from "./pipeline-steps";

export interface MainWindowHooks {
  // The user the recording was handed over for.
  userId: string;
  removeTitle: (title: string) => void;
  reloadNotes: () => Promise<void>;
}

// The pipeline of a recording handed over to the notes grid; never fails outward.
export async function processInMainWindow(audioPath: string, noteTitle: string, hooks: MainWindowHooks) {
  try {
    console.log("🎙️ Starting audio processing in main window...");
    console.log("📁 Audio path:", audioPath);
    console.log("📝 Note title:", noteTitle);

    console.log("📖 Step 1: Reading audio file...");
    const base64 = await readRecording(audioPath);
    console.log("✅ Audio file read, size:", base64.length);

    const file = uploadFile(base64);
    console.log("✅ Audio file created:", file.size, "bytes");
    ensureNotEmpty(file);

    await checkSession(hooks.userId);
    console.log("🤖 Step 2: Transcribing and enhancing...");
    const transcript = await transcribeWithinLimit(file);
    console.log("✅ Transcription completed, length:", transcript.length);

    console.log("👤 Step 3: Getting user info...");
    const user = await signedInUser();
    console.log("✅ User:", user.id);

    console.log("📝 Step 4: Saving to notes...");
    await saveNote(user.id, noteTitle, transcript);
    console.log("✅ Note created successfully in database");

    console.log("🔍 Step 5: Inserting to RAG...");
    await insertTranscript(user.id, transcript, new Date());
    console.log("✅ Document inserted to RAG");
    console.log("🎉 Workflow completed successfully!");

    hooks.removeTitle(noteTitle);
    await hooks.reloadNotes();
  } catch (failure) {
    console.error("❌ Failed to process recording:", failure);
    alert(`Recording processing failed:\n${failureMessage(failure)}`);
    hooks.removeTitle(noteTitle);
  }
}
