// The browser storage that both windows share: every key and record shape lives here, so that
// no screen spells a key.

export const storageKeys = {
  authToken: "auth_token",
  user: "user",
  recordingStarted: "recording_started",
  audioToProcess: "audio_to_process",
  noteCreated: "note_created",
} as const;

export type StorageKey = (typeof storageKeys)[keyof typeof storageKeys];

export interface RecordingStartedRecord {
  noteTitle: string;
  timestamp: number;
}

export interface AudioToProcessRecord {
  audioPath: string;
  noteTitle: string;
  timestamp: number;
}

export interface NoteCreatedRecord {
  noteTitle: string;
  timestamp: number;
  error?: true;
}

export const storage = {
  read: (key: string): string | null => localStorage.getItem(key),
  // Throws when storage refuses the write (quota, disabled storage).
  write: (key: string, text: string): void => localStorage.setItem(key, text),
  remove: (key: string): void => localStorage.removeItem(key),
  keys: (): string[] => Object.keys(localStorage),
};
