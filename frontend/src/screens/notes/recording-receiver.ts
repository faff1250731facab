import { type RecordingSnapshot, readNoteCreated, readRecordings, removeAnnouncement } from "../../recording/records";
import { placeholderWaitMs } from "../../recording/time-limits";
import { type KeyValueStore, type RecordingProgressRecord, storageKeys } from "../../services/storage";
import { withoutTitle, withTitle } from "./processing-notes";

// How the notes grid shows the recordings being turned into notes: a placeholder per recording
// that the main window processes for the signed-in user, and per announced one until it arrives,
// dropped when a completion names it.

// How long a title named by the `recording-started` event waits for storage to tell whose
// recording it is before its placeholder shows anyway.
export const heardWaitMs = 500;

export interface ReceiverState {
  // Titles with a placeholder card, in the order first shown.
  processingNotes: readonly string[];
  // Titles shown before their recording arrived, with the time each was first shown.
  awaiting: Map<string, number>;
  // Highest timestamp of a completion taken during this mount.
  completionMark: number;
  // Recordings shown as being processed during this mount.
  shown: Set<string>;
  // Titles named by the event that storage has not placed yet, with the time each was heard.
  heard: Map<string, number>;
  // Why a placeholder's recording waits, by title, while it does; replaced when it changes.
  waiting: Readonly<Record<string, WaitingReason>>;
}

export type WaitingReason = NonNullable<RecordingProgressRecord["waiting"]>;

export function newReceiverState(): ReceiverState {
  return { processingNotes: [], awaiting: new Map(), completionMark: 0, shown: new Set(), heard: new Map(), waiting: {} };
}

export interface TickContext {
  store: KeyValueStore;
  // The page's monotonic clock: it times only the placeholders' own waits.
  now: number;
  // The signed-in user; placeholders are shown for this user's recordings only.
  userId: string | null;
}

function addTitle(state: ReceiverState, title: string) {
  state.processingNotes = withTitle(state.processingNotes, title);
  console.log("📋 Processing notes:", [...state.processingNotes]);
}

// Drops the title's placeholder; true when there was one.
export function removeTitle(state: ReceiverState, title: string): boolean {
  state.awaiting.delete(title);
  state.heard.delete(title);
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

// A recording's user: the one signed in at RECORD, else the one who claimed it, else nobody yet.
const ownerOf = ({ claims }: RecordingSnapshot, id: string, record: { userId: string | null }) =>
  record.userId ?? claims.get(id)?.userId ?? null;

// A recording nobody owns yet is shown to whoever is signed in.
const shownTo = (userId: string | null, owner: string | null) => owner === null || owner === userId;

// Whose the title's stored recordings are: the signed-in user's (or nobody's yet), only other
// users', or unknown while storage holds none of that title.
function titleOwner(ctx: TickContext, title: string): "shown" | "others" | "unknown" {
  const snapshot = readRecordings(ctx.store);
  const owners = [...snapshot.recordings, ...snapshot.announcements]
    .filter(([, record]) => record.noteTitle === title)
    .map(([id, record]) => ownerOf(snapshot, id, record));
  if (owners.length === 0) return "unknown";
  return owners.some((owner) => shownTo(ctx.userId, owner)) ? "shown" : "others";
}

// The pop-up's `recording-started` event names only the title, and comes after the pop-up stored
// the recording, which this window may not see yet: its placeholder shows once storage tells it
// is the signed-in user's (or nobody's yet), never for another user's, and after `heardWaitMs`
// when storage tells nothing.
export function announceStarted(state: ReceiverState, ctx: TickContext, title: string) {
  const owner = titleOwner(ctx, title);
  if (owner === "shown") announceTitle(state, title, ctx.now);
  else if (owner === "unknown" && !state.heard.has(title)) state.heard.set(title, ctx.now);
}

function takeHeard(state: ReceiverState, ctx: TickContext) {
  for (const [title, heardAt] of state.heard) {
    const owner = titleOwner(ctx, title);
    if (owner === "unknown" && ctx.now - heardAt < heardWaitMs) continue;
    state.heard.delete(title);
    if (owner !== "others") announceTitle(state, title, ctx.now);
  }
}

function takeRecordings(state: ReceiverState, ctx: TickContext) {
  const snapshot = readRecordings(ctx.store);
  const { recordings, progress, announcements } = snapshot;
  const processed = [...progress]
    .filter(([id, record]) => record.settledAt === undefined && record.userId === ctx.userId && recordings.has(id))
    .map(([id]) => recordings.get(id)!)
    .sort((a, b) => a.timestamp - b.timestamp);
  for (const recording of processed) {
    const { id } = recording;
    if (state.shown.has(id)) continue;
    console.log("🎉 Audio to process detected!");
    console.log("📁 Audio path:", recording.audioPath);
    console.log("📝 Note title:", recording.noteTitle);
    state.shown.add(id);
    state.awaiting.delete(recording.noteTitle);
    addTitle(state, recording.noteTitle);
  }
  for (const [id, announcement] of announcements) {
    const settled = progress.get(id)?.settledAt !== undefined;
    if (!settled && !state.shown.has(id)) {
      // Another user's recording is announced to that user.
      if (!shownTo(ctx.userId, ownerOf(snapshot, id, announcement))) continue;
      console.log("🎉 Recording started detected via localStorage!");
      console.log("📝 Note title:", announcement.noteTitle);
      announceTitle(state, announcement.noteTitle, ctx.now);
    }
    removeAnnouncement(ctx.store, id);
  }
}

// A title shown before storage told whose it is is withdrawn once storage tells it is only
// other users'.
function withdrawOthers(state: ReceiverState, ctx: TickContext) {
  for (const title of state.awaiting.keys()) {
    if (titleOwner(ctx, title) !== "others") continue;
    console.log("🙈 The placeholder is another user's recording, dropping it:", title);
    removeTitle(state, title);
  }
}

// Why the signed-in user's recordings being processed wait, if they do.
function takeWaiting(state: ReceiverState, ctx: TickContext) {
  const { recordings, progress } = readRecordings(ctx.store);
  const waiting: Record<string, WaitingReason> = {};
  for (const [id, record] of progress) {
    const recording = recordings.get(id);
    if (record.waiting && record.userId === ctx.userId && recording) waiting[recording.noteTitle] = record.waiting;
  }
  if (JSON.stringify(waiting) !== JSON.stringify(state.waiting)) state.waiting = waiting;
}

function takeCompletion(state: ReceiverState, ctx: TickContext): boolean {
  const record = readNoteCreated(ctx.store);
  if (record?.timestamp === undefined || record.timestamp <= state.completionMark) return false;
  console.log("🎉 Note created detected via localStorage!");
  console.log("📝 Note title:", record.noteTitle);
  state.completionMark = record.timestamp;
  if (record.noteTitle !== undefined) removeTitle(state, record.noteTitle);
  console.log("📋 Processing notes after removal:", [...state.processingNotes]);
  console.log("🔄 Refreshing notes list...");
  ctx.store.remove(storageKeys.noteCreated);
  return true;
}

function dropOverdue(state: ReceiverState, now: number) {
  for (const [title, since] of state.awaiting) {
    if (now - since < placeholderWaitMs) continue;
    console.warn("⌛ No recording arrived for the placeholder, dropping it:", title);
    removeTitle(state, title);
  }
}

// One poll of the shared storage; true when the notes should be loaded again.
export function receiverTick(state: ReceiverState, ctx: TickContext): boolean {
  takeRecordings(state, ctx);
  takeHeard(state, ctx);
  withdrawOthers(state, ctx);
  takeWaiting(state, ctx);
  const reload = takeCompletion(state, ctx);
  dropOverdue(state, ctx.now);
  return reload;
}
