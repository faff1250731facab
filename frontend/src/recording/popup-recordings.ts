import { type AudioToProcessRecord, handoverKey, type RecordingInProgressRecord, storageKeys } from "../services/storage";
import { type Job, leaseNeedsRefresh, leaseRuns } from "./lifecycle";
import { noteTitle, recordingId } from "./names";
import { type Outcome, type PipelinePorts, runPipeline, type WaitReason, writeSettled } from "./pipeline";
import type { RunningRecording } from "./page-recorder";
import { popupLines } from "./pipeline-lines";
import {
  hasProgress,
  kept,
  progressFields,
  readClaim,
  withProgress,
  writeAnnouncement,
  writeNoteCreated,
  writeProgress,
  writeRecording,
} from "./records";
import { leaseMs } from "./time-limits";

export interface PopupPorts extends PipelinePorts {
  // Starts the recorder and keeps the running recording with its owner; answers the path.
  startRecording(owner: string | null): Promise<string>;
  // Stops the recorder; answers the stopped recording's path. Unless `handedOver`, the record of
  // the recording in progress stays for the main window, which then hands it over.
  stopRecording(handedOver: boolean): Promise<string>;
  runningRecording(): Promise<RunningRecording | null>;
  setRecordingOwner(userId: string): void;
  // Pause and Resume of the running recording at the wall-clock time; answer its record as kept.
  pauseRecording(at: number): Promise<RecordingInProgressRecord | null>;
  resumeRecording(at: number): Promise<RecordingInProgressRecord | null>;
  notifyRecordingStarted(noteTitle: string): Promise<unknown>;
  notifyNoteCreated(noteTitle: string): Promise<unknown>;
  closeWindow(): void;
}

// A recording the pop-up has stored a hand-over for. `record` is what the pop-up last wrote (or
// tried to); the main window acts on it only once the pop-up has handed it over or let its lease
// lapse.
interface Held {
  id: string;
  record: AudioToProcessRecord & { leaseUntil: number };
  // The lease's end by this page's monotonic clock, from the last write that stored it.
  leaseUntilMono: number;
  // False until a write of the record has succeeded: the main window cannot see it yet.
  stored: boolean;
  // The pipeline's view, kept between its runs.
  job: Job | null;
  running: boolean;
  handedOver: boolean;
  abandoned: boolean;
}

const notificationWaitMs = 200;
const handedOnWaits: WaitReason[] = ["timeout", "session", "database", "storage"];

// The pop-up's side of the recordings: RECORD keeps the owner with the recording in progress;
// Stop and FINISH store the hand-over before they stop the recorder; a Stop recording is
// processed here while the pop-up's lease on it runs, and FINISH hands it to the main window.
export class PopupRecordings {
  private current: { path: string | null; owner: string | null } | null = null;
  // A RECORD whose start, or a look for a running recording, has not answered yet.
  private starting: Promise<unknown> | null = null;
  private stopping: Promise<string> | null = null;
  private finishing: Promise<void> | null = null;
  private readonly held = new Map<string, Held>();
  // Failures' alerts that storage refused to keep for their owner, by recording: told here once
  // the owner is signed in, or left to the main window once a write keeps them.
  private readonly untold = new Map<string, { owner: string; alert: string; settledAt: number }>();
  private readonly said = new Set<string>();

  constructor(private readonly ports: PopupPorts) {}

  // A recording that already runs as this page starts (the page was reloaded or reopened).
  adoptRunning(): Promise<RunningRecording | null> {
    return this.pending(
      this.ports.runningRecording().then((running) => {
        if (!running) return null;
        // FINISH or Stop handed it over already: the window that processes it stops it.
        if (running.outputPath && this.handedBefore(running.outputPath)) {
          console.log("📤 The running recording is handed over already:", running.outputPath);
          return null;
        }
        this.current = { path: running.outputPath, owner: running.userId ?? null };
        return running;
      }),
    );
  }

  // RECORD: the recording belongs to whoever is signed in now. Refused once FINISH is under
  // way, since the window then closes.
  record(): Promise<string> {
    if (this.finishing) return Promise.reject(new Error("FINISH is under way"));
    const owner = this.ports.session().userId;
    return this.pending(
      this.ports.startRecording(owner).then((path) => {
        this.current = { path, owner };
        return path;
      }),
    );
  }

  // Whether the pop-up shows a recording: one it started or took up, not yet stopped.
  hasRecording = () => this.current !== null;

  pause(at: number) {
    return this.ports.pauseRecording(at);
  }

  resume(at: number) {
    return this.ports.resumeRecording(at);
  }

  // Stop: the pop-up processes the recording itself. Fails as the recorder's stop fails.
  async stop(): Promise<string> {
    // A start under way is stopped once it has answered, so that its recording is handed over.
    if (this.starting) await this.starting.catch(() => {});
    const current = this.current;
    let held = current?.path ? this.hold(current.path, current.owner) : null;
    // A recording whose hand-over storage refused is left to the main window.
    if (held && !held.stored) {
      this.held.delete(held.id);
      held = null;
    }
    let path: string;
    try {
      path = await this.stopOnce(held !== null || !current?.path || this.handedBefore(current.path));
    } catch (failure) {
      const running = current?.path != null && (await this.ports.recordingPath()) === current.path;
      if (!running) this.current = null;
      if (held && !held.handedOver) {
        if (running) this.release(held);
        else this.stopped(held);
      }
      throw failure;
    }
    this.current = null;
    if (held) this.stopped(held);
    return path;
  }

  // FINISH, once at a time: hands the running recording and every recording processed here to
  // the main window, stops the recorder and closes the window. `onStopped` resets the bar. The
  // window manager's close request runs it too.
  finish(onStopped: () => void): Promise<void> {
    if (this.finishing) {
      console.log("🟡 FINISH is already under way");
      return this.finishing;
    }
    this.finishing = this.finishOnce(onStopped).finally(() => (this.finishing = null));
    return this.finishing;
  }

  isFinishing = () => this.finishing !== null;

  // Refreshes the leases, gives up those that lapsed, runs the recordings held here, and gives
  // an owner-less recording in progress to the first user signed in.
  tick() {
    this.tellUntold();
    const current = this.current;
    if (current && current.owner === null) {
      const owner = this.claimed(current.path) ?? this.ports.session().userId;
      if (owner !== null) {
        current.owner = owner;
        this.ports.setRecordingOwner(owner);
        console.log("👤 The recording belongs to", owner);
      }
    }
    for (const held of this.held.values()) {
      if (!this.holds(held)) {
        this.abandon(held);
        continue;
      }
      if (leaseNeedsRefresh(this.lease(held), this.ports.now(), this.ports.monotonic())) this.persist(held);
      void this.runHeld(held);
    }
  }

  private async finishOnce(onStopped: () => void) {
    console.log("🔴 FINISH BUTTON CLICKED - Starting close process");
    // A start still under way is finished with the rest once it answers, never left running.
    if (this.starting) {
      console.log("⏳ FINISH waits for the recording's start to answer");
      await this.starting.catch(() => {});
    }
    const current = this.current;
    const handed: Held[] = [];
    // A recording whose hand-over storage refused still goes to the main window: by its lease's
    // end when one was stored, else by its record of being in progress, which then stays.
    const handOver = (held: Held) => {
      console.log("📤 Sending audio path to main window for processing...");
      if (this.handOver(held)) {
        console.log("✅ Audio path saved to localStorage");
        handed.push(held);
      } else console.warn("⚠️ The main window takes the recording up without its hand-over:", held.id);
    };
    // Settled at once, so that a failed stop never goes unheard while the announcement runs.
    let stop: Promise<{ path: string } | { error: unknown }> | null = null;
    const ownHeld = current?.path ? this.hold(current.path, current.owner) : null;
    if (current) {
      console.log("⏹️ Stopping recording before closing...");
      if (ownHeld) handOver(ownHeld);
      const stored = ownHeld === null ? !current.path || this.handedBefore(current.path) : ownHeld.stored;
      stop = this.stopOnce(stored).then(
        (path) => ({ path }),
        (error: unknown) => ({ error }),
      );
    }
    for (const held of this.held.values()) if (held !== ownHeld && this.holds(held)) handOver(held);

    const notifiedAt = handed.length > 0 ? await this.announce(handed) : null;
    if (handed.length === 0) {
      console.warn("⚠️ No savedPath or noteTitle, skipping notification");
      console.log("savedPath:", null);
      console.log("noteTitle:", null);
    }
    const stopped = await stop;
    if (stopped && "path" in stopped) {
      console.log("✅ Recording stopped successfully:", stopped.path);
      this.current = null;
      if (ownHeld?.handedOver) this.stopped(ownHeld);
      onStopped();
    } else if (stopped) {
      console.error("❌ Failed to stop recording:", stopped.error);
      // Handed over, it is the main window's to stop; otherwise its unseen watch stops it once
      // this window has closed.
      if (ownHeld?.handedOver) {
        this.current = null;
        onStopped();
      }
    }
    if (notifiedAt !== null) {
      await this.ports.sleep(Math.max(0, notificationWaitMs - (this.ports.monotonic() - notifiedAt)));
      console.log("⏱️ Waited 200ms for notification propagation");
    }
    console.log("🚪 Closing window...");
    this.ports.closeWindow();
  }

  // The placeholders' records and events; answers when the notifications went out (monotonic),
  // or null when storage refused the announcement.
  private async announce(handed: Held[]): Promise<number | null> {
    console.log("📡 Notifying main window...");
    try {
      for (const { id, record } of handed) {
        writeAnnouncement(this.ports.store, id, {
          noteTitle: record.noteTitle,
          timestamp: this.ports.now(),
          userId: record.userId,
        });
      }
      console.log("✅ localStorage updated");
    } catch (error) {
      console.error("❌ Failed to notify main window:", error);
      return null;
    }
    for (const { record } of handed) {
      await this.ports.notifyRecordingStarted(record.noteTitle).then(
        () => console.log("✅ recording-started notification sent"),
        (error) => console.warn("⚠️ Failed to send recording-started notification:", error),
      );
    }
    return this.ports.monotonic();
  }

  // Kept as the start under way until it has answered.
  private pending<T>(start: Promise<T>): Promise<T> {
    this.starting = start;
    const done = () => {
      if (this.starting === start) this.starting = null;
    };
    start.then(done, done);
    return start;
  }

  private stopOnce(handedOver: boolean): Promise<string> {
    this.stopping ??= this.ports.stopRecording(handedOver).finally(() => (this.stopping = null));
    return this.stopping;
  }

  // The recording at the path was handed over, or settled, before this page started.
  private handedBefore(audioPath: string): boolean {
    const id = recordingId(audioPath);
    const { store } = this.ports;
    return store.read(handoverKey(storageKeys.audioToProcess, id)) !== null || hasProgress(store, id);
  }

  // The hand-over of the recording at the path, stored before its stop; null when it has one
  // already (this page's, or one stored before this page started: a ticket is handed over once).
  private hold(audioPath: string, owner: string | null): Held | null {
    const id = recordingId(audioPath);
    const known = this.held.get(id);
    if (known) return known;
    const key = handoverKey(storageKeys.audioToProcess, id);
    if (this.ports.store.read(key) !== null || hasProgress(this.ports.store, id)) return null;
    const now = this.ports.now();
    const held: Held = {
      id,
      record: {
        audioPath,
        noteTitle: noteTitle(new Date(now)),
        timestamp: now,
        userId: owner ?? this.claimed(audioPath),
        holder: "popup",
        leaseUntil: now + leaseMs,
        stopped: false,
      },
      leaseUntilMono: this.ports.monotonic() + leaseMs,
      stored: false,
      job: null,
      running: false,
      handedOver: false,
      abandoned: false,
    };
    this.held.set(id, held);
    this.persist(held);
    return held;
  }

  // Writes the record (`next` when given); a held one with a fresh lease. False when storage
  // refused it: the record then stays as last stored.
  private persist(held: Held, next = held.record): boolean {
    const refreshed = this.ports.monotonic() + leaseMs;
    const record = held.handedOver ? next : { ...next, leaseUntil: this.ports.now() + leaseMs };
    try {
      writeRecording(this.ports.store, held.id, record);
    } catch (error) {
      console.error("❌ Could not keep the recording's hand-over:", error);
      return false;
    }
    held.record = record;
    if (!held.handedOver) held.leaseUntilMono = refreshed;
    held.stored = true;
    return true;
  }

  private lease = (held: Held) => ({ leaseUntil: held.record.leaseUntil, leaseUntilMono: held.leaseUntilMono });

  private holds(held: Held): boolean {
    if (held.handedOver || held.abandoned) return false;
    if (held.stored && !leaseRuns(this.lease(held), this.ports.now(), this.ports.monotonic())) return false;
    return !hasProgress(this.ports.store, held.id);
  }

  private handOver(held: Held): boolean {
    held.handedOver = true;
    held.record = { ...held.record, holder: "main" };
    if (this.persist(held)) {
      this.held.delete(held.id);
      return true;
    }
    held.handedOver = false;
    held.record = { ...held.record, holder: "popup" };
    return false;
  }

  // The recorder no longer writes the held recording's file.
  private stopped(held: Held) {
    held.record = { ...held.record, stopped: true };
    // One the main window may have taken over is marked no more: it stops the recorder itself.
    if (held.handedOver || this.holds(held)) this.persist(held);
    void this.runHeld(held);
  }

  // A Stop whose recording goes on after all: the hand-over is withdrawn.
  private release(held: Held) {
    this.held.delete(held.id);
    this.ports.store.remove(handoverKey(storageKeys.audioToProcess, held.id));
  }

  private abandon(held: Held) {
    held.abandoned = true;
    this.held.delete(held.id);
    console.log("⌛ The pop-up no longer holds the recording; the main window takes it over:", held.id);
  }

  private async runHeld(held: Held) {
    if (held.running || !held.record.stopped || !this.holds(held)) return;
    const owner = held.record.userId ?? this.claimed(held.record.audioPath) ?? this.ports.session().userId;
    if (owner === null) {
      this.sayOnce(`owner ${held.id}`, () => console.log("⏳ The recording waits for a user to sign in:", held.id));
      return;
    }
    if (held.record.userId === null && !this.persist(held, { ...held.record, userId: owner })) return;
    held.running = true;
    const { audioPath, noteTitle, timestamp } = held.record;
    if (held.job?.owner !== owner) {
      held.job = {
        id: held.id,
        audioPath,
        noteTitle,
        owner,
        stopped: true,
        since: timestamp,
        sinceMono: this.ports.monotonic(),
        verifiedToken: null,
        ...progressFields(held.record),
      };
    }
    const job = held.job;
    const outcome = await runPopupPipeline(job, this.ports, {
      persist: (progress) => this.persist(held, withProgress(held.record, progress)),
      holds: () => this.holds(held),
    });
    held.running = false;
    await this.settle(held, outcome);
  }

  private async settle(held: Held, outcome: Outcome) {
    const { id, record } = held;
    if (outcome.kind === "waiting") {
      this.sayOnce(`waiting ${id} ${outcome.reason}`, () =>
        console.log(`⏳ The recording waits (${outcome.reason}):`, record.noteTitle),
      );
      // A recording that waits on a hung step, the owner's session or the database goes to the
      // main window, which shows why it waits: its lease is renewed no more here.
      if (!handedOnWaits.includes(outcome.reason) || !this.holds(held)) return;
      if (this.handOver(held)) console.log("📤 The recording waits; the main window takes it over:", record.noteTitle);
      // Acting no more, the pop-up lets the lease lapse: the main window then takes it over.
      else this.abandon(held);
      return;
    }
    // A recording handed over, or taken over by the main window, gets nothing more from here.
    if (outcome.kind === "abandoned" || !this.holds(held)) {
      if (!held.handedOver && !held.abandoned) this.abandon(held);
      return;
    }
    this.held.delete(id);
    const failed = outcome.kind === "failed";
    if (failed) console.error("❌ Failed to process recording:", outcome.failure);
    const owner = held.job?.owner ?? record.userId;
    let alert: string | null = null;
    // Settled as the main window settles; an untold failure is told there later.
    if (owner !== null) {
      const failure = failed ? outcome.failure : undefined;
      const ended = { audioPath: record.audioPath, failure, failed, consoleHint: true };
      const settled = writeSettled(this.ports, id, owner, ended);
      if (settled.tellNow) alert = settled.alert;
      // A failure whose mark storage refused is kept here for its owner.
      else if (!settled.kept && settled.alert !== null) {
        this.untold.set(id, { owner, alert: settled.alert, settledAt: this.ports.now() });
      }
    }
    this.ports.store.remove(handoverKey(storageKeys.audioToProcess, id));
    try {
      writeNoteCreated(this.ports.store, {
        noteTitle: record.noteTitle,
        timestamp: this.ports.now(),
        ...(failed && { error: true as const }),
      });
      console.log(failed ? "✅ Error notification sent via localStorage" : "✅ localStorage updated for note_created");
    } catch (error) {
      console.error("❌ Failed to write note_created:", error);
    }
    const notFailed = failed ? "⚠️ Failed to send error notification:" : "⚠️ Failed to send note-created notification:";
    const notified = this.ports.notifyNoteCreated(record.noteTitle).then(
      () => console.log("✅ note-created notification sent"),
      (error) => console.warn(notFailed, error),
    );
    if (alert !== null) this.ports.alert(alert);
    await notified;
  }

  // The alerts kept for their owners: told once the owner is signed in here, else handed to the
  // main window through the settled mark as soon as storage keeps it.
  private tellUntold() {
    const userId = this.ports.session().userId;
    for (const [id, { owner, alert, settledAt }] of this.untold) {
      if (owner === userId) {
        this.untold.delete(id);
        this.ports.alert(alert);
      } else if (kept(() => writeProgress(this.ports.store, id, { userId: owner, settledAt, failed: true, alert }))) {
        this.untold.delete(id);
      }
    }
  }

  // The owner the main window saw first for a recording begun with nobody signed in.
  private claimed(audioPath: string | null): string | null {
    return audioPath === null ? null : readClaim(this.ports.store, recordingId(audioPath));
  }

  private sayOnce(line: string, say: () => void) {
    if (this.said.has(line)) return;
    this.said.add(line);
    say();
  }
}

interface PopupRun {
  persist: (job: Job) => boolean;
  holds: () => boolean;
}

// The pipeline of a recording the pop-up holds; its progress stays in the hand-over.
export function runPopupPipeline(job: Job, ports: PipelinePorts, { persist, holds }: PopupRun): Promise<Outcome> {
  const reference = (current: Job) => new Date(current.since);
  return runPipeline(job, { ports, lines: popupLines, persist, holds, reference });
}
