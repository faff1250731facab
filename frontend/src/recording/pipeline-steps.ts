import type { CreateNoteRequest, Note } from "../services/note.service";
import { recordingId } from "./names";
import { transcriptionLimitMs } from "./time-limits";

// What the recording pipelines send and check, apart from the calls themselves.

const noteTags = ["voice-recording", "transcription"];

export function uploadFile(base64: string): File {
  const bytes = Uint8Array.from(atob(base64), (char) => char.charCodeAt(0));
  return new File([bytes], "recording.mp3", { type: "audio/mpeg" });
}

export function ensureNotEmpty(file: File) {
  if (file.size === 0) throw new Error("Audio file is empty (0 bytes)");
}

// A step that did not answer within its limit; it may still take effect.
export class StepTimeout extends Error {}

// The work against a time limit, failing with `failure` when it runs out; a late answer is
// ignored.
export function withinLimit<T>(work: Promise<T>, limitMs = transcriptionLimitMs, failure?: () => Error): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<never>((_, reject) => {
    const error = failure ?? (() => new Error("Transcription timeout after 5 minutes"));
    timer = setTimeout(() => reject(error()), limitMs);
  });
  return Promise.race([work, limit]).finally(() => clearTimeout(timer));
}

// The native side's answer to a token that has expired or is not the user's: only signing in
// again helps.
export const isSessionRefusal = (failure: unknown) =>
  /JWT error|Invalid token/.test(failure instanceof Error ? failure.message : String(failure));

// The native side's answers to a save that the database cancelled (its statement timeout) or
// never ran (no connection came free): nothing was committed.
export const isUnsaved = (failure: unknown) =>
  /canceling statement due to statement timeout|pool timed out while waiting for an open connection/.test(
    failure instanceof Error ? failure.message : String(failure),
  );

export function noteRequest(title: string, transcript: string): CreateNoteRequest {
  return { title, content: transcript, tags: noteTags, color: "#E0F2FE", is_favorite: false };
}

// The note a pipeline made, found among the owner's notes.
export const isRecordingNote = (note: Note, title: string, transcript: string) =>
  note.title === title &&
  note.content === transcript &&
  note.tags?.length === noteTags.length &&
  noteTags.every((tag, i) => note.tags![i] === tag);

export type DocumentMetadata = {
  type: string;
  date: string;
  timestamp: string;
  source: string;
};

export function documentMetadata(reference: Date): DocumentMetadata {
  const timestamp = reference.toISOString();
  return { type: "voice_recording", date: timestamp.slice(0, 10), timestamp, source: "audio_transcription" };
}

export const failureMessage = (failure: unknown) => (failure instanceof Error ? failure.message : "Unknown error");

const keptIn = (audioPath: string) => `The recording stays in your Downloads folder as ${recordingId(audioPath)}.`;

// What the user is told when a recording cannot become a note: the failure and where the MP3 is.
export function failureAlert(failure: unknown, audioPath: string, consoleHint: boolean): string {
  const hint = consoleHint ? "\n\nCheck console for details." : "";
  return `Recording processing failed:\n${failureMessage(failure)}${hint}\n\n${keptIn(audioPath)}`;
}
