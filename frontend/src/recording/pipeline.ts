import type { Note, CreateNoteRequest } from "../services/note.service";
import type { KeyValueStore } from "../services/storage";
import { type Job, nextStep, type Session, type Step } from "./lifecycle";
import type { PipelineLines } from "./pipeline-lines";
import {
  type DocumentMetadata,
  documentMetadata,
  ensureNotEmpty,
  isRecordingNote,
  noteRequest,
  uploadFile,
} from "./pipeline-steps";
import { readInProgress } from "./records";

// The pipeline that turns a stopped recording into its owner's note, shared by both windows:
// read the file back, upload it for transcription, save the note, insert the document.

// What the pipelines and the windows' recording drivers use of the page and the native side.
export interface PipelinePorts {
  store: KeyValueStore;
  now(): number;
  session(): Session;
  readAudio(path: string): Promise<string>;
  // Transcription within the time limit.
  transcribe(file: File): Promise<string>;
  currentUser(token: string): Promise<{ id: string }>;
  // Both send the stored token, read at the call.
  createNote(userId: string, request: CreateNoteRequest): Promise<unknown>;
  notesOf(userId: string): Promise<Note[]>;
  insertDocument(userId: string, text: string, metadata: DocumentMetadata): Promise<boolean>;
  isRecording(): Promise<boolean>;
  stopRecorder(): Promise<unknown>;
  alert(text: string): void;
  sleep(ms: number): Promise<void>;
  // True once the page is being left (reloaded, closed): the requests it cancels then fail.
  leaving(): boolean;
}

// A page being left cancels its requests, which then fail while its script still runs, before
// the page has said it is going; a failure is taken as the recording's only once the page has
// lived on this long after it.
const failureGraceMs = 3000;

// Whether a failed run's failure is the recording's, and not that of the page going away.
export async function failureStands(ports: PipelinePorts): Promise<boolean> {
  if (ports.leaving()) return false;
  await ports.sleep(failureGraceMs);
  return !ports.leaving();
}

export type Outcome =
  | { kind: "saved" }
  | { kind: "failed"; failure: unknown }
  | { kind: "waiting"; reason: string }
  | { kind: "abandoned" };

// One window's run of the pipeline for a recording it holds.
export interface PipelineRun {
  ports: PipelinePorts;
  lines: PipelineLines;
  // Keeps the job's progress in the window's own record of the recording.
  persist(job: Job): void;
  // False once the recording is no longer this run's to act on.
  holds(): boolean;
  // The time the document is dated by.
  reference(job: Job): Date;
}

const waiting = (reason: string): Outcome => ({ kind: "waiting", reason });
const abandoned: Outcome = { kind: "abandoned" };

// Still the session the native side confirmed for the owner.
const confirmed = (job: Job, session: Session) =>
  session.userId === job.owner && session.token !== null && session.token === job.verifiedToken;

// Runs the job until it is saved, fails for good, must wait, or is no longer this run's.
export async function runPipeline(job: Job, run: PipelineRun): Promise<Outcome> {
  let started = false;
  for (;;) {
    if (!run.holds()) return abandoned;
    const session = run.ports.session();
    const step = nextStep(job, session, run.ports.now());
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
      // this file.
      if ((await ports.isRecording()) && readInProgress(ports.store)?.outputPath === job.audioPath) {
        console.log("⏹️ Stopping the recorder, which still writes the recording:", job.audioPath);
        await ports.stopRecorder();
      }
      job.stopped = true;
      return null;
    }
    case "verify": {
      console.log("🔐 Checking the session before uploading...");
      const user = await ports.currentUser(session.token!);
      if (user.id !== job.owner) {
        console.log("⏳ The stored session is another user's; the recording waits for its owner");
        return waiting("owner");
      }
      job.verifiedToken = session.token;
      console.log("✅ Session valid");
      return null;
    }
    case "transcribe": {
      lines.read(job.audioPath);
      const base64 = await ports.readAudio(job.audioPath);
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
      run.persist(job);
      return null;
    }
    case "create-note": {
      console.log("👤 Step 3: Getting user info...");
      console.log("✅ User:", job.owner);
      console.log("📝 Step 4: Saving to notes...");
      job.savingAt = ports.now();
      run.persist(job);
      try {
        await ports.createNote(job.owner, noteRequest(job.noteTitle, job.transcript!));
      } catch (failure) {
        // Refused because the session changed meanwhile: nothing was saved.
        if (confirmed(job, ports.session())) throw failure;
        if (!run.holds()) return abandoned;
        delete job.savingAt;
        job.verifiedToken = null;
        run.persist(job);
        return waiting("owner");
      }
      if (!run.holds()) return abandoned;
      lines.noteSaved();
      markNoted(job, run);
      return null;
    }
    case "find-note": {
      console.log("🔎 Looking for the note of a save that was under way:", job.noteTitle);
      let notes: Note[];
      try {
        notes = await ports.notesOf(job.owner);
      } catch (failure) {
        console.warn("⚠️ Could not look for the note; trying again later:", failure);
        return waiting("saving");
      }
      if (!run.holds()) return abandoned;
      if (notes.some((note) => isRecordingNote(note, job.noteTitle, job.transcript!))) {
        console.log("✅ The note was saved before");
        markNoted(job, run);
      } else {
        delete job.savingAt;
        run.persist(job);
      }
      return null;
    }
    case "insert-document": {
      console.log("🔍 Step 5: Inserting to RAG...");
      await ports.insertDocument(job.owner, job.transcript!, documentMetadata(run.reference(job)));
      console.log("✅ Document inserted to RAG");
      console.log("🎉 Workflow completed successfully!");
      job.documented = true;
      return null;
    }
  }
  return null;
}

function markNoted(job: Job, run: PipelineRun) {
  delete job.savingAt;
  job.noted = true;
  run.persist(job);
}
