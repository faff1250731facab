import {
  type AudioToProcessRecord,
  handoverKey,
  type KeyValueStore,
  type NoteCreatedRecord,
  type RecordingStartedRecord,
  type StorageKey,
  storageKeys,
} from "../services/storage";

// The records by which the pop-up hands recordings to the main window, and how they are read
// back. Each hand-over has an id of its own; both of its records are stored under that id.

export function newHandoverId(now: number): string {
  return `${now}-${Math.random().toString(36).slice(2, 10)}`;
}

export function writeRecordingStarted(store: KeyValueStore, id: string, record: RecordingStartedRecord) {
  store.write(handoverKey(storageKeys.recordingStarted, id), JSON.stringify(record));
}

export function writeAudioToProcess(store: KeyValueStore, id: string, record: AudioToProcessRecord) {
  store.write(handoverKey(storageKeys.audioToProcess, id), JSON.stringify(record));
}

// A pipeline's end, done or failed; the latest one replaces any earlier.
export function writeNoteCreated(store: KeyValueStore, record: NoteCreatedRecord) {
  store.write(storageKeys.noteCreated, JSON.stringify(record));
}

export interface StoredHandover {
  key: string;
  id: string;
  text: string;
}

// The hand-overs stored under the base key, oldest id first (ids begin with their write time).
export function storedHandovers(store: KeyValueStore, base: StorageKey): StoredHandover[] {
  // An empty id leaves the prefix every hand-over key begins with.
  const prefix = handoverKey(base, "");
  return store
    .keys()
    .filter((key) => key.startsWith(prefix))
    .map((key) => ({ key, id: key.slice(prefix.length), text: store.read(key) }))
    .filter((entry): entry is StoredHandover => entry.text !== null)
    .sort((a, b) => parseInt(a.id, 10) - parseInt(b.id, 10) || a.id.localeCompare(b.id));
}

function parsedObject(text: string): Record<string, unknown> {
  const value: unknown = JSON.parse(text);
  if (typeof value !== "object" || value === null) throw new Error(`not a record: ${text}`);
  return value as Record<string, unknown>;
}

const isText = (value: unknown): value is string => typeof value === "string";
const isUser = (value: unknown): value is string | null => value === null || isText(value);

export function parseRecordingStarted(text: string): RecordingStartedRecord {
  const value = parsedObject(text);
  if (!isText(value.noteTitle) || typeof value.timestamp !== "number" || !isUser(value.userId)) {
    throw new Error(`not a recording_started record: ${text}`);
  }
  return { noteTitle: value.noteTitle, timestamp: value.timestamp, userId: value.userId };
}

export function parseAudioToProcess(text: string): AudioToProcessRecord {
  const value = parsedObject(text);
  if (
    !isText(value.audioPath) ||
    !isText(value.noteTitle) ||
    typeof value.timestamp !== "number" ||
    !isUser(value.userId)
  ) {
    throw new Error(`not an audio_to_process record: ${text}`);
  }
  return {
    audioPath: value.audioPath,
    noteTitle: value.noteTitle,
    timestamp: value.timestamp,
    userId: value.userId,
  };
}

// A completion without a usable timestamp reads as `timestamp` undefined and is left alone.
export function parseNoteCreated(text: string): Partial<NoteCreatedRecord> {
  const value = parsedObject(text);
  return {
    noteTitle: isText(value.noteTitle) ? value.noteTitle : undefined,
    timestamp: typeof value.timestamp === "number" ? value.timestamp : undefined,
  };
}
