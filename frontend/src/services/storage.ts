// The browser storage that both windows share: every key and record shape lives here, so that
// no screen spells a key.

export const storageKeys = {
  authToken: "auth_token",
  user: "user",
  recordingStarted: "recording_started",
  audioToProcess: "audio_to_process",
  noteCreated: "note_created",
  recordingInProgress: "recording_in_progress",
} as const;

export type StorageKey = (typeof storageKeys)[keyof typeof storageKeys];

// A hand-over is stored under its base key, a colon and its id (`audio_to_process:<id>`), so that
// every hand-over stays until the main window takes it. Both records carry the user the
// recording was made for.
export const handoverKey = (base: StorageKey, id: string): string => `${base}:${id}`;

export interface RecordingStartedRecord {
  noteTitle: string;
  timestamp: number;
  userId: string | null;
}

export interface AudioToProcessRecord {
  audioPath: string;
  noteTitle: string;
  timestamp: number;
  userId: string | null;
}

export interface NoteCreatedRecord {
  noteTitle: string;
  timestamp: number;
  error?: true;
}

// The pop-up's running recording, so that a reloaded pop-up page can still show and stop it.
// Times are milliseconds since the epoch; `pausedTotal` sums the finished pauses.
export interface RecordingInProgressRecord {
  outputPath: string;
  startedAt: number;
  pausedAt: number | null;
  pausedTotal: number;
}

export interface KeyValueStore {
  read(key: string): string | null;
  write(key: string, text: string): void;
  remove(key: string): void;
  keys(): string[];
}

export const storage: KeyValueStore = {
  read: (key: string): string | null => localStorage.getItem(key),
  // Throws when storage refuses the write (quota, disabled storage).
  write: (key: string, text: string): void => localStorage.setItem(key, text),
  remove: (key: string): void => localStorage.removeItem(key),
  keys: (): string[] => Object.keys(localStorage),
};
