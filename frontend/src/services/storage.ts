// The browser storage that both windows share: every key and record shape lives here, so that
// no screen spells a key.

export const storageKeys = {
  authToken: "auth_token",
  user: "user",
  recordingStarted: "recording_started",
  audioToProcess: "audio_to_process",
  noteCreated: "note_created",
  recordingInProgress: "recording_in_progress",
  recordingProgress: "recording_progress",
  recordingOwner: "recording_owner",
} as const;

export type StorageKey = (typeof storageKeys)[keyof typeof storageKeys];

// A recording's records are stored under their base key, a colon and the recording's id
// (`audio_to_process:<id>`). The id is the recording's file name; hand-overs of the earlier
// version carry an id of their own.
export const handoverKey = (base: StorageKey, id: string): string => `${base}:${id}`;

export interface RecordingStartedRecord {
  noteTitle: string;
  timestamp: number;
  userId: string | null;
}

// What a pipeline has done, kept so that a resumed pipeline neither uploads the recording again
// nor makes a second note.
export interface PipelineProgress {
  transcript?: string;
  // Set right before the note is created; a resumed pipeline first looks for that note.
  savingAt?: number;
  noted?: true;
  // The document insert: "sent" once its request may have reached the agent service, so that it
  // is never sent again; "failed" when it answered so; "done" once inserted.
  document?: "sent" | "failed" | "done";
}

// Written by the pop-up at Stop or FINISH, before the recorder is stopped, and by either window
// for a recording that no pop-up page shows (see recording/lifecycle.ts). `userId` is the
// recording's owner, null until someone has signed in since RECORD. Hand-overs of the earlier
// version have only the first four fields; they were written after the stop, for the main window.
export interface AudioToProcessRecord extends PipelineProgress {
  audioPath: string;
  noteTitle: string;
  timestamp: number;
  userId: string | null;
  holder?: "popup" | "main";
  // While the pop-up holds the recording; it refreshes this while it lives.
  leaseUntil?: number;
  stopped?: boolean;
}

// Written by the main window once it processes a recording, or by the pop-up as it settles one
// it held (then the main window never took it) or keeps a failure's alert for its owner; kept a
// while after the note is saved (or the recording failed for good), so that a late copy of the
// hand-over is not taken again.
export interface RecordingProgressRecord extends PipelineProgress {
  userId: string;
  settledAt?: number;
  failed?: true;
  // A failed recording's alert not yet shown to its owner.
  alert?: string;
  // Why the recording waits, while it does: the owner's session must be renewed, or the
  // database did not answer.
  waiting?: "session" | "database";
}

// Written by the main window only: the first user it saw signed in while a recording begun with
// nobody signed in was running; that user owns it.
export interface RecordingOwnerRecord {
  userId: string;
  timestamp: number;
}

export interface NoteCreatedRecord {
  noteTitle: string;
  timestamp: number;
  error?: true;
}

// The pop-up's running recording, so that a reloaded pop-up page can still show and stop it.
// Times are milliseconds since the epoch; `pausedTotal` sums the finished pauses; `userId` is the
// owner (absent in records of the earlier version).
export interface RecordingInProgressRecord {
  outputPath: string;
  startedAt: number;
  pausedAt: number | null;
  pausedTotal: number;
  userId?: string | null;
}

export interface KeyValueStore {
  read(key: string): string | null;
  write(key: string, text: string): void;
  remove(key: string): void;
  keys(): string[];
}

// The key-value view of a web storage area, looked up at each call (the page's `localStorage`,
// or a stand-in).
export function webStorage(area: () => Storage): KeyValueStore {
  return {
    read: (key) => area().getItem(key),
    // Throws when storage refuses the write (quota, disabled storage).
    write: (key, text) => area().setItem(key, text),
    remove: (key) => area().removeItem(key),
    keys: () => {
      const found = area();
      return Array.from({ length: found.length }, (_, i) => found.key(i)).filter((key) => key !== null);
    },
  };
}

export const storage: KeyValueStore = webStorage(() => localStorage);
