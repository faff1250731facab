import type { UserResponse } from "../services/auth.service";
import type { CreateNoteRequest } from "../services/note.service";

// The steps of the recording pipelines; each pipeline logs them in its own words.
// The clients load when first needed, so that the pop-up's script does not carry them.
const agentClient = async () => (await import("../services/agent.service")).agentService;
const authClient = async () => (await import("../services/auth.service")).authService;
const notesClient = async () => (await import("../services/note.service")).noteService;
const recordingClient = async () => (await import("../services/recording.service")).recordingService;

const transcriptionLimitMs = 300_000;

export const readRecording = async (audioPath: string) => (await recordingClient()).readAudioFile(audioPath);

export function uploadFile(base64: string): File {
  const bytes = Uint8Array.from(atob(base64), (char) => char.charCodeAt(0));
  return new File([bytes], "recording.mp3", { type: "audio/mpeg" });
}

export function ensureNotEmpty(file: File) {
  if (file.size === 0) throw new Error("Audio file is empty (0 bytes)");
}

// Before the upload is spent: the stored session must still be valid, and belong to the user
// the recording was made for when that is known.
export async function checkSession(forUserId?: string): Promise<void> {
  console.log("🔐 Checking the session before uploading...");
  const authService = await authClient();
  const user = authService.getUser();
  const token = authService.getToken();
  if (!user || !token) throw new Error("User not authenticated");
  const current = await authService.getCurrentUser(token);
  if (current.id !== user.id || (forUserId !== undefined && forUserId !== user.id)) {
    throw new Error("Signed in as another user");
  }
  console.log("✅ Session valid");
}

// The transcription against the time limit; a late answer is ignored.
export async function transcribeWithinLimit(file: File): Promise<string> {
  const agentService = await agentClient();
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error("Transcription timeout after 5 minutes")), transcriptionLimitMs);
  });
  return Promise.race([agentService.transcribeAndEnhance(file, "voice recording"), limit]).finally(() =>
    clearTimeout(timer),
  );
}

export async function signedInUser(): Promise<UserResponse> {
  const user = (await authClient()).getUser();
  if (!user) throw new Error("User not authenticated");
  return user;
}

function noteRequest(title: string, transcript: string): CreateNoteRequest {
  return {
    title,
    content: transcript,
    tags: ["voice-recording", "transcription"],
    color: "#E0F2FE",
    is_favorite: false,
  };
}

function documentMetadata(reference: Date) {
  const timestamp = reference.toISOString();
  return { type: "voice_recording", date: timestamp.slice(0, 10), timestamp, source: "audio_transcription" };
}

export async function saveNote(userId: string, title: string, transcript: string) {
  await (await notesClient()).createNote(userId, noteRequest(title, transcript));
}

export const insertTranscript = async (userId: string, transcript: string, reference: Date) =>
  (await agentClient()).insertDocument(userId, transcript, documentMetadata(reference));

export const notifyNoteCreated = async (title: string) => (await recordingClient()).notifyNoteCreated(title);

export const failureMessage = (failure: unknown) => (failure instanceof Error ? failure.message : "Unknown error");
