import type { Note, CreateNoteRequest } from "../services/note.service";
import { type KeyValueStore, storageKeys } from "../services/storage";
import { type Job, nextStep, savingSettled, type Session, type Step } from "./lifecycle";
import type { PipelineLines } from "./pipeline-lines";
import {
  type DocumentMetadata,
  documentMetadata,
  ensureNotEmpty,
  failureAlert,
  isRecordingNote,
  isSessionRefusal,
  isUnsaved,
  noteRequest,
  StepTimeout,
  uploadFile,
} from "./pipeline-steps";
import { kept, readInProgress, writeProgress } from "./records";
import { failureGraceMs, retryMs, savingLookMs, stepLimitMs } from "./time-limits";

// The pipeline that turns a stopped recording into its owner's note, shared by both windows:
// read the file back, upload it for transcription, save the note, insert the document.

// What the pipelines and the windows' recording drivers use of the page and the native side.
export interface PipelinePorts {
  store: KeyValueStore;
  // The wall clock, for times stored for the other window.
  now(): number;
  // The page's monotonic clock, for its own waits.
  monotonic(): number;
  // The work within `limitMs`, else a `StepTimeout`.
  limit<T>(work: Promise<T>, limitMs: number): Promise<T>;
  session(): Session;
  readAudio(path: string): Promise<string>;
  // Transcription within the time limit.
  transcribe(file: File): Promise<string>;
  currentUser(token: string): Promise<{ id: string }>;
  // Both send the stored token, read at the call.
  createNote(userId: string, request: CreateNoteRequest): Promise<unknown>;
  notesOf(userId: string): Promise<Note[]>;
  insertDocument(userId: string, text: string, metadata: DocumentMetadata): Promise<boolean>;
  // The file the recorder records, or null.
  recordingPath(): Promise<string | null>;
  // Stops the file if the recorder records it, and no other.
  stopRecorder(path: string): Promise<void>;
  alert(text: string): void;
  sleep(ms: number): Promise<void>;
  // True once the page is being left (reloaded, closed): the requests it cancels then fail.
  leaving(): boolean;
}

// Whether a failed run's failure is the recording's, and not that of the page going away.
export async function failureStands(ports: PipelinePorts): Promise<boolean> {
  if (ports.leaving()) return false;
  await ports.sleep(failureGraceMs);
  return !ports.leaving();
}

// Why a recording waits: its owner's session ("owner": signed out or another user; "session":
// to be renewed), the pop-up's stop, a save under way, the database, a step that timed out, or
// storage that refused the progress.
export type WaitReason = "owner" | "session" | "stopping" | "saving" | "database" | "timeout" | "storage";

export type Outcome =
  | { kind: "saved" }
  | { kind: "failed"; failure: unknown }
  // Taken up again at a later tick, not before `retryMs` when given.
  | { kind: "waiting"; reason: WaitReason; retryMs?: number }
  | { kind: "abandoned" };

// One window's run of the pipeline for a recording it holds.
export interface PipelineRun {
  ports: PipelinePorts;
  lines: PipelineLines;
  // Keeps the job's progress in the window's own record of the recording; false when storage
  // refused it, and the run then stops before its next step acts.
  persist(job: Job): boolean;
  // False once the recording is no longer this run's to act on.
  holds(): boolean;
  // The time the document is dated by.
  reference(job: Job): Date;
}

const waiting = (reason: WaitReason, retry?: number): Outcome => ({
  kind: "waiting",
  reason,
  ...(retry !== undefined && { retryMs: retry }),
});

// A step's call within its limit.
const limited = <T>(ports: PipelinePorts, work: Promise<T>) => ports.limit(work, stepLimitMs);

// What a failed call of the native side means for the recording: it waits and is tried again.
function refused(failure: unknown, job: Job, session: Session): Outcome {
  if (failure instanceof StepTimeout) {
    console.warn("⌛ A step took too long; the recording is taken up again:", failure.message);
    return waiting("timeout", retryMs);
  }
  if (isSessionRefusal(failure)) {
    console.warn("⏳ The session has expired; the recording waits until its owner signs in again:", failure);
    job.refusedToken = session.token ?? undefined;
    return waiting("session");
  }
  console.warn("⏳ The database did not answer; the recording waits:", failure);
  return waiting("database", retryMs);
}
const abandoned: Outcome = { kind: "abandoned" };

function unkept(): Outcome {
  console.warn("⚠️ Storage refused the recording's progress; the recording is taken up again");
  return waiting("storage", retryMs);
}

// A run's end as its settled mark keeps it: `alert` is a failure's text, to show now when
// `tellNow` (its owner is signed in), else kept for the owner's next sign-in; `kept` is false
// when storage refused the mark.
export interface Settled {
  alert: string | null;
  tellNow: boolean;
  kept: boolean;
}

// Writes the settled mark of a run that ended, which keeps a late copy of its hand-over from
// being taken again. A failure is told to the recording's owner only.
export function writeSettled(
  ports: PipelinePorts,
  id: string,
  owner: string,
  ended: { audioPath: string; failure?: unknown; failed: boolean; consoleHint: boolean },
): Settled {
  const alert = ended.failed ? failureAlert(ended.failure, ended.audioPath, ended.consoleHint) : null;
  const tellNow = alert !== null && ports.session().userId === owner;
  const stored = kept(() =>
    writeProgress(ports.store, id, {
      userId: owner,
      settledAt: ports.now(),
      ...(ended.failed && { failed: true }),
      ...(alert !== null && !tellNow && { alert }),
    }),
  );
  return { alert, tellNow, kept: stored };
}

// Still the session the native side confirmed for the owner.
const confirmed = (job: Job, session: Session) =>
  session.userId === job.owner && session.token !== null && session.token === job.verifiedToken;

// Runs the job until it is saved, fails for good, must wait, or is no longer this run's.
export async function runPipeline(job: Job, run: PipelineRun): Promise<Outcome> {
  let started = false;
  for (;;) {
    if (!run.holds()) return abandoned;
    const session = run.ports.session();
    const step = nextStep(job, session, run.ports.monotonic());
    if (step.kind === "wait") return waiting(step.reason);
    if (step.kind === "done") return { kind: "saved" };
    if (!started) run.lines.start(job);
    started = true;
    try {
      const ended = await perform(step, job, session, run);
      if (ended) return ended;
    } catch (failure) {
      // A page being left fails its requests; the recording is taken up again.
      return (await failureStands(run.ports)) ? { kind: "failed", failure } : abandoned;
    }
  }
}

// One step; answers an outcome when the run ends with it.
async function perform(step: Step, job: Job, session: Session, run: PipelineRun): Promise<Outcome | null> {
  const { ports, lines } = run;
  switch (step.kind) {
    case "stop": {
      // The pop-up asked for the stop but never marked it done: the recorder may still write
      // this file. The stop names it, so that a recording started since goes on.
      try {
        console.log("⏹️ Stopping the recorder, should it still write the recording:", job.audioPath);
        await limited(ports, ports.stopRecorder(job.audioPath));
      } catch (failure) {
        if (failure instanceof StepTimeout) return refused(failure, job, session);
        // A recording that goes on is stopped on a later run; one that ended is done with.
        const recording = await limited(ports, ports.recordingPath()).catch(() => job.audioPath);
        if (recording === job.audioPath) {
          console.warn("⏳ The recorder did not stop; the stop is tried again:", failure);
          return waiting("timeout", retryMs);
        }
      }
      // The recording is over, so it is no longer one in progress.
      if (readInProgress(ports.store)?.outputPath === job.audioPath) ports.store.remove(storageKeys.recordingInProgress);
      job.stopped = true;
      return null;
    }
    case "verify": {
      console.log("🔐 Checking the session before uploading...");
      let user: { id: string };
      try {
        user = await limited(ports, ports.currentUser(session.token!));
      } catch (failure) {
        return refused(failure, job, session);
      }
      if (user.id !== job.owner) {
        console.log("⏳ The stored session is another user's; the recording waits for its owner");
        return waiting("owner");
      }
      job.verifiedToken = session.token;
      // Kept, so that the recording no longer shows as waiting.
      if (!run.persist(job)) return unkept();
      console.log("✅ Session valid");
      return null;
    }
    case "transcribe": {
      lines.read(job.audioPath);
      let base64: string;
      try {
        base64 = await limited(ports, ports.readAudio(job.audioPath));
      } catch (failure) {
        // A file that is gone fails the recording; one read that hangs is tried again.
        if (failure instanceof StepTimeout) return refused(failure, job, session);
        throw failure;
      }
      lines.readDone(base64);
      const file = uploadFile(base64);
      lines.file(file);
      ensureNotEmpty(file);
      if (!run.holds()) return abandoned;
      if (!confirmed(job, ports.session())) return waiting("owner");
      console.log("🤖 Step 2: Transcribing and enhancing...");
      const transcript = await ports.transcribe(file);
      lines.transcribed(transcript);
      if (!run.holds()) return abandoned;
      job.transcript = transcript;
      return run.persist(job) ? null : unkept();
    }
    case "create-note": {
      console.log("👤 Step 3: Getting user info...");
      console.log("✅ User:", job.owner);
      console.log("📝 Step 4: Saving to notes...");
      job.savingAt = ports.now();
      job.savingSinceMono = ports.monotonic();
      delete job.lookedMono;
      // A save that no other window can know of is not made.
      if (!run.persist(job)) {
        forgetSaving(job);
        return unkept();
      }
      try {
        await limited(ports, ports.createNote(job.owner, noteRequest(job.noteTitle, job.transcript!)));
      } catch (failure) {
        if (!run.holds()) return abandoned;
        // The session was refused (expired, or no longer the owner's): nothing was saved.
        if (isSessionRefusal(failure)) {
          const changed = !confirmed(job, ports.session());
          forgetSaving(job);
          job.verifiedToken = null;
          if (!run.persist(job)) return unkept();
          return changed ? waiting("owner") : refused(failure, job, session);
        }
        // The database cancelled the save, or never ran it: nothing was saved.
        if (isUnsaved(failure)) {
          console.warn("⏳ The database did not save the note; it is saved again:", failure);
          forgetSaving(job);
          return run.persist(job) ? waiting("database", retryMs) : unkept();
        }
        // The save may have committed all the same, or commit later: its note is looked for
        // before another is made.
        return refused(failure, job, session);
      }
      if (!run.holds()) return abandoned;
      lines.noteSaved();
      return markNoted(job, run);
    }
    case "find-note": {
      console.log("🔎 Looking for the note of a save that was under way:", job.noteTitle);
      job.savingSinceMono ??= ports.monotonic();
      let notes: Note[];
      try {
        notes = await limited(ports, ports.notesOf(job.owner));
      } catch (failure) {
        console.warn("⚠️ Could not look for the note; trying again later:", failure);
        return refused(failure, job, session);
      }
      if (!run.holds()) return abandoned;
      if (notes.some((note) => isRecordingNote(note, job.noteTitle, job.transcript!))) {
        console.log("✅ The note was saved before");
        return markNoted(job, run);
      }
      if (!savingSettled(job, ports.monotonic())) {
        job.lookedMono = ports.monotonic();
        return waiting("saving", savingLookMs);
      }
      forgetSaving(job);
      return run.persist(job) ? null : unkept();
    }
    case "insert-document": {
      console.log("🔍 Step 5: Inserting to RAG...");
      // Marked sent before it goes, so that no window sends it again; a failed insert leaves
      // the note, and the recording ends as a success.
      job.document = "sent";
      if (!run.persist(job)) {
        delete job.document;
        return unkept();
      }
      try {
        const metadata = documentMetadata(run.reference(job));
        const inserted = await limited(ports, ports.insertDocument(job.owner, job.transcript!, metadata));
        job.document = inserted ? "done" : "failed";
      } catch (failure) {
        console.warn("⚠️ The document insert did not answer:", failure);
      }
      console.log("✅ Document inserted to RAG");
      console.log("🎉 Workflow completed successfully!");
      if (run.holds() && !run.persist(job)) return unkept();
      return null;
    }
  }
  return null;
}

function markNoted(job: Job, run: PipelineRun): Outcome | null {
  delete job.savingAt;
  job.noted = true;
  return run.persist(job) ? null : unkept();
}

function forgetSaving(job: Job) {
  delete job.savingAt;
  delete job.savingSinceMono;
  delete job.lookedMono;
}
