import type { Note } from "../../services/note.service";
import { recordingId } from "../names";
import { nativeLimits } from "../time-limits";

// The native side of the simulated machine as the commands answer, with the recorder's
// contract: one recording at a time, whose file it names (`get_recording_path`), and a stop,
// pause or resume that names another file is refused while that recording goes on. The world
// decides when each command runs; this says what it does then.

export type Lane = "recorder" | "database" | "worker" | "shell";

// Where each command runs: the recorder's commands on their own lane, one after another in the
// order they arrived (the recorder's lock, which a start holds through its set-up); database
// commands beside each other; the rest on the workers; shell operations on the main loop.
export const laneOf = (command: string): Lane => {
  if (command.startsWith("plugin:")) return "shell";
  if (recorderCommands.has(command)) return "recorder";
  return databaseCommands.has(command) ? "database" : "worker";
};

const recorderCommands = new Set([
  "start_desktop_recording",
  "stop_desktop_recording",
  "pause_desktop_recording",
  "resume_desktop_recording",
  "is_recording",
  "get_recording_path",
]);
const databaseCommands = new Set(["get_current_user", "create_note", "get_notes"]);

export const poolTimedOut = "pool timed out while waiting for an open connection";

export interface Recording {
  path: string;
  // Who owns it by the rules: the user the pop-up saw signed in at RECORD, else the first user
  // signed in after it (undefined until then).
  owner: string | null | undefined;
  // The stops of it that another window made while the pop-up showed it recording.
  stolen: boolean;
}

export class NativeSide {
  readonly recorder = { path: null as string | null, paused: false };
  readonly files = new Map<string, "partial" | "whole">();
  // Every recording started, in order.
  readonly recordings: Recording[] = [];
  // The recorder's refusals of a file other than the one recording, as its lines say.
  readonly refusals: string[] = [];
  readonly tokens = new Map<string, string>();
  readonly notes = new Map<string, Note[]>();
  readonly expired = new Set<string>();
  // The file vanishes as the recorder stops.
  loseFileAtStop = false;
  startFailures = 0;
  stopFailures = 0;
  // How long the next start's set-up holds the recorder.
  startSetupMs: number[] = [];
  // Saves that commit and then answer an error (the connection lost after the commit).
  failedAfterCommit = 0;
  // Saves that the database does not commit, by the error they answer, the next ones made.
  readonly unsavedSaves: string[] = [];
  private nextNoteId = 1;

  notesOf = (userId: string) => this.notes.get(userId) ?? [];

  recording = (path: string) => this.recordings.find((recording) => recording.path === path);

  // How long the command holds its lane once it runs.
  durationOf(command: string): number {
    return command === "start_desktop_recording" ? (this.startSetupMs.shift() ?? 0) : 0;
  }

  // The recorder's commands; `owner` is who the calling page saw signed in.
  recorderCommand(command: string, args: Record<string, unknown> | undefined, owner: string | null): unknown {
    const named = args?.outputPath;
    switch (command) {
      case "start_desktop_recording": {
        const path = named as string;
        if (this.recorder.path !== null) throw "Failed to start recording: busy (0x80070057)";
        if (this.startFailures-- > 0) throw "Failed to start recording: no such device";
        this.recorder.path = path;
        this.recorder.paused = false;
        this.files.set(path, "partial");
        this.recordings.push({ path, owner: owner ?? undefined, stolen: false });
        return "Desktop recording started";
      }
      case "stop_desktop_recording":
        this.refuseOther(named, "stop");
        if (this.stopFailures-- > 0) throw "poisoned lock: another task failed inside";
        this.stop();
        return "Recording stopped successfully";
      case "pause_desktop_recording":
      case "resume_desktop_recording": {
        const verb = command === "pause_desktop_recording" ? "pause" : "resume";
        this.refuseOther(named, verb);
        if (this.recorder.path === null) throw `Failed to ${verb} recording: not recording (0x80070057)`;
        this.recorder.paused = verb === "pause";
        return verb === "pause" ? "Recording paused" : "Recording resumed";
      }
      case "is_recording":
        return this.recorder.path !== null;
      case "get_recording_path":
        return this.recorder.path;
    }
    throw `Command ${command} not found`;
  }

  private refuseOther(named: unknown, verb: string) {
    if (named === undefined || this.recorder.path === null || named === this.recorder.path) return;
    this.refusals.push(`${verb} of ${String(named)} while ${this.recorder.path} records`);
    throw `Failed to ${verb} recording: another file is being recorded`;
  }

  // The recording stops, by a command or by the program's end; its file is whole as far as it
  // goes.
  stop() {
    const path = this.recorder.path;
    if (path !== null) {
      if (this.loseFileAtStop) this.files.delete(path);
      else this.files.set(path, "whole");
    }
    this.recorder.path = null;
    this.recorder.paused = false;
  }

  readAudioFile(path: string): string {
    const state = this.files.get(path);
    if (!state) throw "Failed to read file: No such file or directory (os error 2)";
    return btoa(`${recordingId(path)}|${state}`);
  }

  // The native side acts for the user the token names; a user id in the call must match it.
  private asUser(token: unknown, userId: unknown) {
    if (typeof token !== "string" || this.tokens.get(token) !== userId) throw "Invalid token";
    if (this.expired.has(userId as string)) throw "JWT error: ExpiredSignature";
  }

  // The database's commands, run `waitedMs` after they arrived; `away` while the database does
  // not answer.
  databaseCommand(command: string, args: Record<string, unknown>, waitedMs: number, away: boolean): unknown {
    if (command === "get_current_user") {
      const id = this.tokens.get(args.token as string);
      if (!id) throw "JWT error: InvalidToken";
      if (this.expired.has(id)) throw "JWT error: ExpiredSignature";
      if (away) throw `Database error: ${poolTimedOut}`;
      return { id };
    }
    const userId = args.userId as string;
    this.asUser(args.token, userId);
    if (command === "get_notes") {
      if (away) throw `Failed to fetch notes: ${poolTimedOut}`;
      return [...this.notesOf(userId)];
    }
    // A note commits within the commit limit of its arrival, or never.
    if (away || waitedMs >= nativeLimits.commitLimitMs) throw `Failed to create note: ${poolTimedOut}`;
    const unsaved = this.unsavedSaves.shift();
    if (unsaved) throw unsaved;
    const request = args.request as { title: string; content?: string; tags?: string[] };
    const note = {
      id: this.nextNoteId++,
      title: request.title,
      content: request.content ?? null,
      tags: request.tags ?? null,
    } as Note;
    this.notes.set(userId, [note, ...this.notesOf(userId)]);
    if (this.failedAfterCommit-- > 0) throw "Failed to create note: connection lost";
    return note;
  }
}
