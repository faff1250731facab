import {
  type AudioToProcessRecord,
  handoverKey,
  type KeyValueStore,
  type NoteCreatedRecord,
  type PipelineProgress,
  type RecordingInProgressRecord,
  type RecordingOwnerRecord,
  type RecordingProgressRecord,
  type RecordingStartedRecord,
  type StorageKey,
  storageKeys,
} from "../services/storage";

// The stored records of a recording's life, read and written. A record that cannot be read is
// logged once (again only when its text changes) and otherwise left alone.

// A hand-over as read, with the defaults of records of the earlier version filled in.
export interface StoredRecording {
  id: string;
  audioPath: string;
  noteTitle: string;
  timestamp: number;
  userId: string | null;
  holder: "popup" | "main";
  leaseUntil: number;
  stopped: boolean;
  progress: PipelineProgress;
}

export interface RecordingSnapshot {
  recordings: Map<string, StoredRecording>;
  // Hand-overs that cannot be read, by id: the owner each names, if any.
  unreadable: Map<string, string | null>;
  progress: Map<string, RecordingProgressRecord>;
  announcements: Map<string, RecordingStartedRecord>;
  claims: Map<string, RecordingOwnerRecord>;
}

type Fields = Record<string, unknown>;

const isText = (value: unknown): value is string => typeof value === "string";
const isTime = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);
const isOwner = (value: unknown): value is string | null => value === null || isText(value);
const optional = (value: unknown, check: (value: unknown) => boolean) => value === undefined || check(value);

function fields(text: string): Fields {
  const value: unknown = JSON.parse(text);
  if (typeof value !== "object" || value === null || Array.isArray(value)) throw new Error(`not a record: ${text}`);
  return value as Fields;
}

// Only the progress fields that are set, to spread into a record.
export const progressFields = ({ transcript, savingAt, noted, document }: PipelineProgress): PipelineProgress => ({
  ...(transcript !== undefined && { transcript }),
  ...(savingAt !== undefined && { savingAt }),
  ...(noted && { noted }),
  ...(document !== undefined && { document }),
});

// The record with its progress replaced.
export function withProgress<T extends PipelineProgress>(record: T, progress: PipelineProgress): T {
  const next = { ...record };
  delete next.transcript;
  delete next.savingAt;
  delete next.noted;
  delete next.document;
  return { ...next, ...progressFields(progress) };
}

function progressOf(value: Fields): PipelineProgress | null {
  if (!optional(value.transcript, isText) || !optional(value.savingAt, isTime)) return null;
  if (!optional(value.noted, (noted) => noted === true)) return null;
  if (!optional(value.document, (document) => document === "sent" || document === "failed" || document === "done")) {
    return null;
  }
  return progressFields(value as PipelineProgress);
}

function parseRecording(id: string, text: string): StoredRecording {
  const value = fields(text);
  const progress = progressOf(value);
  const holder = value.holder ?? "main";
  if (
    !isText(value.audioPath) ||
    !isText(value.noteTitle) ||
    !isTime(value.timestamp) ||
    !isOwner(value.userId) ||
    (holder !== "popup" && holder !== "main") ||
    !optional(value.leaseUntil, isTime) ||
    !optional(value.stopped, (stopped) => typeof stopped === "boolean") ||
    progress === null
  ) {
    throw new Error(`not an audio_to_process record: ${text}`);
  }
  return {
    id,
    audioPath: value.audioPath,
    noteTitle: value.noteTitle,
    timestamp: value.timestamp,
    userId: value.userId,
    holder,
    leaseUntil: (value.leaseUntil as number | undefined) ?? 0,
    stopped: (value.stopped as boolean | undefined) ?? true,
    progress,
  };
}

function parseProgress(text: string): RecordingProgressRecord {
  const value = fields(text);
  const progress = progressOf(value);
  if (
    !isText(value.userId) ||
    progress === null ||
    !optional(value.settledAt, isTime) ||
    !optional(value.failed, (failed) => failed === true) ||
    !optional(value.alert, isText) ||
    !optional(value.waiting, (waiting) => waiting === "session" || waiting === "database")
  ) {
    throw new Error(`not a recording_progress record: ${text}`);
  }
  const record: RecordingProgressRecord = { userId: value.userId, ...progress };
  if (value.settledAt !== undefined) record.settledAt = value.settledAt as number;
  if (value.failed) record.failed = true;
  if (value.alert !== undefined) record.alert = value.alert as string;
  if (value.waiting !== undefined) record.waiting = value.waiting as RecordingProgressRecord["waiting"];
  return record;
}

function parseClaim(text: string): RecordingOwnerRecord {
  const value = fields(text);
  if (!isText(value.userId) || !isTime(value.timestamp)) throw new Error(`not a recording_owner record: ${text}`);
  return { userId: value.userId, timestamp: value.timestamp };
}

function parseAnnouncement(text: string): RecordingStartedRecord {
  const value = fields(text);
  if (!isText(value.noteTitle) || !isTime(value.timestamp) || !isOwner(value.userId ?? null)) {
    throw new Error(`not a recording_started record: ${text}`);
  }
  return { noteTitle: value.noteTitle, timestamp: value.timestamp, userId: (value.userId as string | null) ?? null };
}

// A completion without a usable timestamp reads as `timestamp` undefined and is left alone.
function parseNoteCreated(text: string): Partial<NoteCreatedRecord> {
  const value = fields(text);
  return {
    noteTitle: isText(value.noteTitle) ? value.noteTitle : undefined,
    timestamp: isTime(value.timestamp) ? value.timestamp : undefined,
  };
}

// The recording in progress, or null when none is stored or it cannot be read.
export function readInProgress(store: KeyValueStore): RecordingInProgressRecord | null {
  const text = store.read(storageKeys.recordingInProgress);
  if (!text) return null;
  try {
    const value = fields(text);
    if (!isText(value.outputPath) || !isTime(value.startedAt) || !isTime(value.pausedTotal)) return null;
    if (!(value.pausedAt === null || isTime(value.pausedAt)) || !isOwner(value.userId ?? null)) return null;
    return value as unknown as RecordingInProgressRecord;
  } catch {
    return null;
  }
}

// Parsed values by key and text, per store, so that a record is parsed, and a bad one logged,
// once. Answers null for a record that cannot be read.
const parsedByStore = new WeakMap<KeyValueStore, Map<string, { text: string; value: unknown }>>();

function parsedOnce<T>(store: KeyValueStore, key: string, text: string, label: string, parse: () => T): T | null {
  let cache = parsedByStore.get(store);
  if (!cache) parsedByStore.set(store, (cache = new Map()));
  let entry = cache.get(key);
  if (entry?.text !== text) {
    entry = { text, value: null };
    try {
      entry.value = parse();
    } catch (error) {
      console.error(`Error parsing ${label}:`, error);
    }
    cache.set(key, entry);
  }
  return entry.value as T | null;
}

function readAll<T>(
  store: KeyValueStore,
  keys: string[],
  base: StorageKey,
  parse: (id: string, text: string) => T,
  unreadable?: Map<string, string | null>,
): Map<string, T> {
  const prefix = handoverKey(base, "");
  const found = new Map<string, T>();
  for (const key of keys) {
    if (!key.startsWith(prefix)) continue;
    const text = store.read(key);
    if (text === null) continue;
    const id = key.slice(prefix.length);
    const value = parsedOnce(store, key, text, base, () => parse(id, text));
    if (value !== null) found.set(id, value);
    else unreadable?.set(id, ownerNamed(text));
  }
  return found;
}

// The latest completion, or null.
export function readNoteCreated(store: KeyValueStore): Partial<NoteCreatedRecord> | null {
  const text = store.read(storageKeys.noteCreated);
  if (text === null) return null;
  return parsedOnce(store, storageKeys.noteCreated, text, storageKeys.noteCreated, () => parseNoteCreated(text));
}

// The user a record that cannot be used names as its owner, if any.
function ownerNamed(text: string): string | null {
  try {
    const { userId } = fields(text);
    return isText(userId) ? userId : null;
  } catch {
    return null;
  }
}

// Every recording record in storage.
export function readRecordings(store: KeyValueStore): RecordingSnapshot {
  const keys = store.keys();
  const present = new Set(keys);
  const cache = parsedByStore.get(store);
  for (const key of cache?.keys() ?? []) if (!present.has(key)) cache!.delete(key);
  const unreadable = new Map<string, string | null>();
  return {
    recordings: readAll(store, keys, storageKeys.audioToProcess, parseRecording, unreadable),
    unreadable,
    progress: readAll(store, keys, storageKeys.recordingProgress, (_, text) => parseProgress(text)),
    announcements: readAll(store, keys, storageKeys.recordingStarted, (_, text) => parseAnnouncement(text)),
    claims: readAll(store, keys, storageKeys.recordingOwner, (_, text) => parseClaim(text)),
  };
}

const recordingKeys: StorageKey[] = [
  storageKeys.recordingInProgress,
  storageKeys.audioToProcess,
  storageKeys.recordingStarted,
  storageKeys.recordingProgress,
  storageKeys.recordingOwner,
  storageKeys.noteCreated,
];

// Whether storage holds any record of a recording's life, that is anything for a poll to take.
export function holdsRecordings(store: KeyValueStore): boolean {
  return store.keys().some((key) => recordingKeys.some((base) => key === base || key.startsWith(handoverKey(base, ""))));
}

// The owner the main window claimed for the recording, or null.
export function readClaim(store: KeyValueStore, id: string): string | null {
  const key = handoverKey(storageKeys.recordingOwner, id);
  const text = store.read(key);
  if (text === null) return null;
  return parsedOnce(store, key, text, storageKeys.recordingOwner, () => parseClaim(text))?.userId ?? null;
}

export function writeClaim(store: KeyValueStore, id: string, record: RecordingOwnerRecord) {
  store.write(handoverKey(storageKeys.recordingOwner, id), JSON.stringify(record));
}

export function writeRecording(store: KeyValueStore, id: string, record: AudioToProcessRecord) {
  store.write(handoverKey(storageKeys.audioToProcess, id), JSON.stringify(record));
}

export function writeProgress(store: KeyValueStore, id: string, record: RecordingProgressRecord) {
  store.write(handoverKey(storageKeys.recordingProgress, id), JSON.stringify(record));
}

export const hasProgress = (store: KeyValueStore, id: string) =>
  store.read(handoverKey(storageKeys.recordingProgress, id)) !== null;

export function writeAnnouncement(store: KeyValueStore, id: string, record: RecordingStartedRecord) {
  store.write(handoverKey(storageKeys.recordingStarted, id), JSON.stringify(record));
}

export const removeAnnouncement = (store: KeyValueStore, id: string) =>
  store.remove(handoverKey(storageKeys.recordingStarted, id));

// The hand-over, its announcement and owner; the main window's progress stays as the
// recording's mark.
export function removeHandover(store: KeyValueStore, id: string) {
  store.remove(handoverKey(storageKeys.audioToProcess, id));
  removeAnnouncement(store, id);
  removeClaim(store, id);
}

export const removeClaim = (store: KeyValueStore, id: string) =>
  store.remove(handoverKey(storageKeys.recordingOwner, id));

export const removeProgress = (store: KeyValueStore, id: string) =>
  store.remove(handoverKey(storageKeys.recordingProgress, id));

// Whether the write went through; storage may refuse it (quota, a full disk).
export function kept(write: () => void): boolean {
  try {
    write();
    return true;
  } catch (error) {
    console.error("❌ Storage refused a recording's record:", error);
    return false;
  }
}

// A pipeline's end, done or failed; the latest one replaces any earlier.
export function writeNoteCreated(store: KeyValueStore, record: NoteCreatedRecord) {
  store.write(storageKeys.noteCreated, JSON.stringify(record));
}
