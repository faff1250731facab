import {
  parseAudioToProcess,
  parseNoteCreated,
  parseRecordingStarted,
  storedHandovers,
} from "../../recording/handover";
import { isRecordingPath } from "../../recording/names";
import { handoverKey, type KeyValueStore, storageKeys } from "../../services/storage";
import { withoutTitle, withTitle } from "./processing-notes";

// How the notes grid takes up the recordings that the pop-up hands over: which stored records
// it takes, when it shows and drops a placeholder, and which recordings it starts processing.

// A placeholder whose recording has not arrived by then is dropped.
export const placeholderWaitMs = 60_000;

export interface ReceiverState {
  // Titles with a placeholder card, in the order first shown.
  processingNotes: readonly string[];
  // Titles shown before their recording arrived, with the time each was first shown.
  awaiting: Map<string, number>;
  // Highest timestamp of a completion taken during this mount.
  completionMark: number;
  // Hand-over ids taken, and waiting ones already reported, during this mount.
  taken: Set<string>;
  reported: Set<string>;
}

export function newReceiverState(): ReceiverState {
  return {
    processingNotes: [],
    awaiting: new Map(),
    completionMark: 0,
    taken: new Set(),
    reported: new Set(),
  };
}

export interface TickContext {
  store: KeyValueStore;
  now: number;
  // The signed-in user; a hand-over recorded for anyone else waits.
  userId: string | null;
  // The Downloads folder; hand-overs wait until it is known.
  downloadDir: string | null;
}

export interface TakenRecording {
  audioPath: string;
  noteTitle: string;
  userId: string;
}

export interface TickResult {
  process: TakenRecording[];
  reload: boolean;
}

function addTitle(state: ReceiverState, title: string) {
  state.processingNotes = withTitle(state.processingNotes, title);
  console.log("📋 Processing notes:", [...state.processingNotes]);
}

// Drops the title's placeholder; true when there was one.
export function removeTitle(state: ReceiverState, title: string): boolean {
  state.awaiting.delete(title);
  const before = state.processingNotes;
  state.processingNotes = withoutTitle(before, title);
  return state.processingNotes !== before;
}

// A placeholder for a recording that has been announced but not yet handed over.
export function announceTitle(state: ReceiverState, title: string, now: number) {
  if (state.processingNotes.includes(title)) return;
  state.awaiting.set(title, now);
  addTitle(state, title);
}

function waitsForAnotherUser(state: ReceiverState, id: string, owner: string | null, ctx: TickContext) {
  if (owner !== null && owner === ctx.userId) return false;
  if (!state.reported.has(id)) {
    state.reported.add(id);
    console.log("⏳ A recording of another account waits until its user signs in:", id);
  }
  return true;
}

function takeHandovers(state: ReceiverState, ctx: TickContext, result: TickResult) {
  if (ctx.downloadDir === null) return;
  for (const { key, id, text } of storedHandovers(ctx.store, storageKeys.audioToProcess)) {
    let record;
    try {
      record = parseAudioToProcess(text);
    } catch (error) {
      console.error("Error parsing audio_to_process:", error);
      continue;
    }
    const startedKey = handoverKey(storageKeys.recordingStarted, id);
    if (state.taken.has(id)) {
      ctx.store.remove(key);
      continue;
    }
    if (waitsForAnotherUser(state, id, record.userId, ctx)) continue;
    if (!isRecordingPath(record.audioPath, ctx.downloadDir)) {
      console.error("❌ Ignoring a hand-over whose path is not a recording in Downloads:", record.audioPath);
      ctx.store.remove(key);
      ctx.store.remove(startedKey);
      if (state.awaiting.has(record.noteTitle)) removeTitle(state, record.noteTitle);
      continue;
    }
    console.log("🎉 Audio to process detected!");
    console.log("📁 Audio path:", record.audioPath);
    console.log("📝 Note title:", record.noteTitle);
    state.taken.add(id);
    state.awaiting.delete(record.noteTitle);
    addTitle(state, record.noteTitle);
    ctx.store.remove(key);
    ctx.store.remove(startedKey);
    result.process.push({
      audioPath: record.audioPath,
      noteTitle: record.noteTitle,
      userId: record.userId as string,
    });
  }
}

function takeAnnouncements(state: ReceiverState, ctx: TickContext) {
  for (const { key, id, text } of storedHandovers(ctx.store, storageKeys.recordingStarted)) {
    let record;
    try {
      record = parseRecordingStarted(text);
    } catch (error) {
      console.error("Error parsing recording_started:", error);
      continue;
    }
    // Its recording has been taken already: the placeholder is up.
    if (state.taken.has(id)) {
      ctx.store.remove(key);
      continue;
    }
    if (waitsForAnotherUser(state, id, record.userId, ctx)) continue;
    console.log("🎉 Recording started detected via localStorage!");
    console.log("📝 Note title:", record.noteTitle);
    announceTitle(state, record.noteTitle, ctx.now);
    ctx.store.remove(key);
  }
}

function takeCompletion(state: ReceiverState, ctx: TickContext, result: TickResult) {
  const text = ctx.store.read(storageKeys.noteCreated);
  if (text === null) return;
  let record;
  try {
    record = parseNoteCreated(text);
  } catch (error) {
    console.error("Error parsing note_created:", error);
    return;
  }
  if (record.timestamp === undefined || record.timestamp <= state.completionMark) return;
  console.log("🎉 Note created detected via localStorage!");
  console.log("📝 Note title:", record.noteTitle);
  state.completionMark = record.timestamp;
  if (record.noteTitle !== undefined) removeTitle(state, record.noteTitle);
  console.log("📋 Processing notes after removal:", [...state.processingNotes]);
  console.log("🔄 Refreshing notes list...");
  result.reload = true;
  ctx.store.remove(storageKeys.noteCreated);
}

function dropOverdue(state: ReceiverState, now: number) {
  for (const [title, since] of state.awaiting) {
    if (now - since < placeholderWaitMs) continue;
    console.warn("⌛ No recording arrived for the placeholder, dropping it:", title);
    removeTitle(state, title);
  }
}

// One poll of the shared storage.
export function receiverTick(state: ReceiverState, ctx: TickContext): TickResult {
  const result: TickResult = { process: [], reload: false };
  takeHandovers(state, ctx, result);
  takeAnnouncements(state, ctx);
  takeCompletion(state, ctx, result);
  dropOverdue(state, ctx.now);
  return result;
}
