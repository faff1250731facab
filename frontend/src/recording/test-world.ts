import { errorText } from "../services/bridge";
import type { Note } from "../services/note.service";
import { RecordingService } from "../services/recording.service";
import { type KeyValueStore, storageKeys, webStorage } from "../services/storage";
import { MainWindowRecordings, type MainWindowPorts } from "./main-window-recordings";
import { recordingId } from "./names";
import type { PipelinePorts } from "./pipeline";
import { StepTimeout } from "./pipeline-steps";
import { PopupRecordings, type PopupPorts } from "./popup-recordings";
import { popupRecorderPorts, recorderPorts } from "./ports";
import { readInProgress } from "./records";

// A simulated machine for the recording drivers: both windows' pages over one storage whose
// two copies meet after a delay, the native side (recorder, accounts, notes) and the agent
// service. Each page runs the real recording client and storage module over a bridge of its own
// into this machine. Every call a page makes waits in a queue until the test completes it, so
// that a test decides the order of events and can reload, close, sign out, end the program or
// refuse a write between any two of them.

export const downloads = "/home/ann/Downloads";
const start = Date.UTC(2026, 0, 5, 9, 0, 0);
export const tickMs = 500;

type WindowName = "main" | "popup";

// One storage as the two windows see it, as the engine keeps it: a write shows in the other
// window's copy only, and only once `lagMs` have passed and the writer's script has given way.
class SharedStorage {
  readonly copies = { main: new Map<string, string>(), popup: new Map<string, string>() };
  private readonly inFlight: { to: WindowName; key: string; text: string | null; at: number }[] = [];
  private readonly areas: Record<WindowName, Storage>;

  constructor(
    private readonly world: World,
    public lagMs: number,
  ) {
    this.areas = { main: this.area("main"), popup: this.area("popup") };
  }

  // The window's `localStorage`; a write that storage refuses throws as the engine's does.
  private area(name: WindowName): Storage {
    const own = this.copies[name];
    const change = (key: string, text: string | null) => {
      if (text !== null && this.world.refuses(name, key, text)) {
        throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
      }
      if (text === null) own.delete(key);
      else own.set(key, text);
      this.inFlight.push({ to: name === "main" ? "popup" : "main", key, text, at: this.world.mono + this.lagMs });
    };
    return {
      get length() {
        return own.size;
      },
      key: (index) => [...own.keys()][index] ?? null,
      getItem: (key) => own.get(key) ?? null,
      setItem: (key, text) => change(key, String(text)),
      removeItem: (key) => change(key, null),
      clear: () => [...own.keys()].forEach((key) => change(key, null)),
    };
  }

  view(name: WindowName): KeyValueStore {
    return webStorage(() => this.areas[name]);
  }

  deliver() {
    while (this.inFlight.length && this.inFlight[0].at <= this.world.mono) {
      const { to, key, text } = this.inFlight.shift()!;
      if (text === null) this.copies[to].delete(key);
      else this.copies[to].set(key, text);
    }
  }

  // The program ends: what was written is kept on disk, and both windows read it at the next
  // start.
  persist() {
    for (const { to, key, text } of this.inFlight.splice(0)) {
      if (text === null) this.copies[to].delete(key);
      else this.copies[to].set(key, text);
    }
    this.copies.popup = new Map(this.copies.main);
    this.areas.popup = this.area("popup");
  }
}

interface Call {
  page: Page;
  label: string;
  // When it may complete at the earliest (a timer), by the monotonic clock.
  due: number;
  effect: () => unknown;
  settle: (outcome: { value?: unknown; error?: unknown; failed: boolean }) => void;
}

class Page {
  alive = true;
  leaving = false;
  // An alert holds the page's script: answers queue until it is dismissed.
  heldUntil = 0;
  readonly held: (() => void)[] = [];
  // The page's recording client, made at its first use.
  client: RecordingService | null = null;

  constructor(readonly window: WindowName) {}
}

export interface Answers {
  // Uploads refused before the agent answers (the first ones), from any window or from one.
  refusedUploads: number;
  refusedFrom?: WindowName;
  // Saves that commit and then answer an error (the connection lost after the commit).
  failedAfterCommit: number;
  // Saves that the database does not commit, by the error they answer, the next ones made.
  unsavedSaves: string[];
  // How long the next saves take (the pool waits for a connection), one entry a save.
  saveDelaysMs: number[];
  // Calls, by label, that never answer, the next ones made.
  hangs: Map<string, number>;
  // Calls, by label, that wait for this window's answers (held on cue) until released.
  heldAnswers: Set<string>;
}

// The native side's database calls: they fail while the database is away.
const databaseCalls = ["get_current_user", "create_note", "get_notes"];

export class World {
  // The wall clock, which may be set either way, and the monotonic clock, which runs on.
  now = start;
  mono = 0;
  readonly storage: SharedStorage;
  readonly recorder = { running: null as string | null, files: new Map<string, "partial" | "whole">() };
  // Every recording started, by path.
  readonly recorded: string[] = [];
  // RECORD's press: who the pop-up saw signed in, else the first user signed in at a poll
  // after it.
  pressed: { userId: string | null } | null = null;
  // The file vanishes as the recorder stops.
  loseFileAtStop = false;
  readonly tokens = new Map<string, string>();
  readonly notes = new Map<string, Note[]>();
  // Alerts shown, with who was signed in then.
  readonly alerts: { window: WindowName; text: string; signedIn: string | null }[] = [];
  readonly answers: Answers = {
    refusedUploads: 0,
    failedAfterCommit: 0,
    unsavedSaves: [],
    saveDelaysMs: [],
    hangs: new Map(),
    heldAnswers: new Set(),
  };
  // Documents inserted, by user.
  readonly documents = new Map<string, number>();
  // Users whose tokens have expired, and until when (monotonic) the database is away.
  readonly expired = new Set<string>();
  databaseAwayUntil = -1;
  // Calls that complete last first, so that the two windows' answers cross.
  lastFirst = false;
  private readonly timers: { page: Page; due: number; fire: () => void }[] = [];
  uploads = 0;
  // Uploads, notes and documents made while someone else than the owner was signed in, as the
  // window that made them saw it.
  readonly actedFor: { what: string; signedIn: string | null }[] = [];
  downloadFailures = 0;
  stopFailures = 0;
  startFailures = 0;
  // Storage refuses the window's write of the key.
  refusesWrite?: (window: WindowName, key: string, text: string) => boolean;
  // Storage refuses the next write of each window named.
  readonly refuseNext = new Set<WindowName>();
  // The pop-up's window stays with its page ended (its web process gone).
  popupPageEnded = false;
  // When the shell last loaded the pop-up's page again after its web process ended.
  private popupReloadedAt: number | null = null;
  // Native calls made, by label.
  readonly made: string[] = [];
  // When the shell closes the pop-up whose page did not take the close request.
  private closeFallbackAt: number | null = null;
  steps = 0;
  // Runs after the step of that number completes.
  readonly onStep = new Map<number, () => void>();
  private readonly calls: Call[] = [];
  private signIns = 0;
  private outsideWrites = false;
  private nextNoteId = 1;

  main: { page: Page; recordings: MainWindowRecordings } | null = null;
  popup: { page: Page; recordings: PopupRecordings } | null = null;

  constructor(lagMs = 0) {
    this.storage = new SharedStorage(this, lagMs);
  }

  // Pages.

  refuses(window: WindowName, key: string, text: string): boolean {
    if (this.outsideWrites) return false;
    if (this.refuseNext.delete(window)) return true;
    return this.refusesWrite?.(window, key, text) ?? false;
  }

  openMain() {
    const page = new Page("main");
    const ports: MainWindowPorts = {
      ...this.pipelinePorts(page),
      downloadDir: () => this.downloadDir(page),
      popupPage: () =>
        this.call(page, "page_state", () => (this.popup ? "live" : this.popupPageEnded ? "ended" : "none")),
    };
    this.main = { page, recordings: new MainWindowRecordings(ports) };
  }

  private downloadDir(page: Page) {
    return this.call(page, "downloads", () => {
      if (page.window === "main" && this.downloadFailures-- > 0) throw "Failed to resolve the Downloads folder";
      return downloads;
    });
  }

  // The page's recording client, over a bridge into this machine.
  private recordingClient(page: Page): RecordingService {
    if (page.client) return page.client;
    const invoke = <T>(command: string, args?: Record<string, unknown>) =>
      this.call(page, command, () => this.native(command, args) as T).catch((error: unknown) => {
        throw errorText(error);
      });
    page.client = new RecordingService({
      invoke,
      downloadDir: () => this.downloadDir(page),
      store: this.storage.view(page.window),
      now: () => this.now,
    });
    return page.client;
  }

  // The recorder's commands.
  private native(command: string, args?: Record<string, unknown>): unknown {
    switch (command) {
      case "start_desktop_recording": {
        const path = args!.outputPath as string;
        if (this.recorder.running) throw "Failed to start recording: busy (0x80070057)";
        if (this.startFailures-- > 0) throw "Failed to start recording: no such device";
        this.recorder.running = path;
        this.recorder.files.set(path, "partial");
        this.recorded.push(path);
        return "Desktop recording started";
      }
      case "stop_desktop_recording":
        return this.stopRecorder();
      case "is_recording":
        return this.recorder.running !== null;
      case "read_audio_file": {
        const path = args!.path as string;
        const state = this.recorder.files.get(path);
        if (!state) throw "Failed to read file: No such file or directory (os error 2)";
        return btoa(`${recordingId(path)}|${state}`);
      }
      case "notify_recording_started":
      case "notify_note_created":
        return null;
    }
    throw `Unknown command: ${command}`;
  }

  // Opens the pop-up; its look for a running recording is among the calls to complete.
  openPopup() {
    this.popupPageEnded = false;
    const page = new Page("popup");
    const ports: PopupPorts = {
      ...this.pipelinePorts(page),
      ...popupRecorderPorts(this.recordingClient(page)),
      closeWindow: () => this.closePopup(),
    };
    const recordings = new PopupRecordings(ports);
    this.popup = { page, recordings };
    this.start(() => recordings.adoptRunning());
  }

  // The window manager asks to close the pop-up: a page that can act takes the request as
  // FINISH; one held by an alert does not, and the shell closes the window for it.
  requestPopupClose() {
    if (!this.popup) return;
    if (this.popup.page.heldUntil > this.mono) this.closeFallbackAt ??= this.mono + closeAnswerWaitMs;
    else {
      const { recordings } = this.popup;
      this.start(() => recordings.finish(() => {}));
    }
  }

  // The pop-up's web process ends: the shell loads the page again, unless it did so within
  // the last 10 s; the window then stays, empty.
  crashPopup() {
    this.closePopup();
    if (this.popupReloadedAt === null || this.mono - this.popupReloadedAt > reloadSpacingMs) {
      this.popupReloadedAt = this.mono;
      this.openPopup();
    } else this.popupPageEnded = true;
  }

  // The program ends (a crash, a kill, the session's end): every page goes, the native side
  // with it and the recorder stops where it was; storage is kept. `restart`: it is started
  // again, with the pop-up opened at once when `popupAtOnce`.
  endProgram({ restart = true, popupAtOnce = false } = {}) {
    for (const page of [this.main?.page, this.popup?.page]) if (page) this.leave(page);
    // The native side's calls end with it, answered or not.
    this.calls.length = 0;
    this.timers.length = 0;
    this.main = null;
    this.popup = null;
    this.closeFallbackAt = null;
    this.popupPageEnded = false;
    this.popupReloadedAt = null;
    // The file is cut off, and whole as far as it goes.
    const cut = this.recorder.running;
    if (cut && this.loseFileAtStop) this.recorder.files.delete(cut);
    else if (cut) this.recorder.files.set(cut, "whole");
    this.recorder.running = null;
    this.storage.persist();
    if (!restart) return;
    this.openMain();
    if (popupAtOnce) this.openPopup();
  }

  reloadMain() {
    if (this.main) this.leave(this.main.page);
    this.openMain();
  }

  closePopup() {
    if (this.popup) this.leave(this.popup.page);
    this.popup = null;
    this.closeFallbackAt = null;
  }

  // A page that goes cancels its requests to the agent service, which fail while its script
  // still runs; the native side's answers never reach it.
  private leave(page: Page) {
    page.leaving = true;
    for (const call of this.calls.filter((call) => call.page === page && agentCalls.includes(call.label))) {
      this.calls.splice(this.calls.indexOf(call), 1);
      // An insert's request has reached the service.
      if (call.label === "insert_document") call.effect();
      call.settle({ error: new TypeError("Load request cancelled"), failed: true });
    }
    page.alive = false;
  }

  reloadPopup() {
    this.closePopup();
    this.openPopup();
  }

  // Holds the pop-up's script as an open alert would, for `ms`.
  holdPopup(ms: number) {
    if (this.popup) this.popup.page.heldUntil = this.mono + ms;
  }

  // Accounts: a sign-in stores a new token and the user in the main window's copy.

  // Storage as the test sets it up, outside the recording code: never refused.
  seed(window: WindowName, key: string, text: string) {
    this.outsideWrites = true;
    this.storage.view(window).write(key, text);
    this.outsideWrites = false;
  }

  // The session's writes are the sign-in screen's, which storage never refuses here.
  signIn(userId: string) {
    const token = `token-${userId}-${++this.signIns}`;
    this.tokens.set(token, userId);
    const store = this.storage.view("main");
    this.outsideWrites = true;
    store.write(storageKeys.authToken, token);
    store.write(storageKeys.user, JSON.stringify({ id: userId, username: userId }));
    this.outsideWrites = false;
  }

  signOut() {
    const store = this.storage.view("main");
    store.remove(storageKeys.authToken);
    store.remove(storageKeys.user);
  }

  // Who owns the recording by the rules, seen from outside: the user signed in at RECORD, else
  // the first one signed in at a poll after it (a user signed in and out between two polls goes
  // unseen). Null before RECORD.
  owner = (): string | null => this.pressed?.userId ?? null;

  signedIn(): string | null {
    const text = this.storage.copies.main.get(storageKeys.user);
    return text ? (JSON.parse(text) as { id: string }).id : null;
  }

  notesOf = (userId: string) => this.notes.get(userId) ?? [];

  // The scheduler.

  private call<T>(page: Page, label: string, effect: () => T, delayMs = 0): Promise<T> {
    this.made.push(label);
    const hangs = this.answers.hangs.get(label) ?? 0;
    if (hangs > 0) {
      this.answers.hangs.set(label, hangs - 1);
      return new Promise<T>(() => {});
    }
    if (this.answers.heldAnswers.has(label)) delayMs = Infinity;
    return new Promise<T>((resolve, reject) => {
      this.calls.push({
        page,
        label,
        due: this.mono + delayMs,
        effect,
        settle: ({ value, error, failed }) => (failed ? reject(error) : resolve(value as T)),
      });
    });
  }

  pendingCalls = () => this.calls.map((call) => `${call.page.window}:${call.label}`);

  // Lets the calls of the label held on cue answer.
  release(label: string) {
    this.answers.heldAnswers.delete(label);
    for (const call of this.calls) if (call.label === label && call.due === Infinity) call.due = this.mono;
  }

  // Sets the wall clock by `ms`, either way.
  jumpClock(ms: number) {
    this.now += ms;
  }

  documentsOf = (userId: string) => this.documents.get(userId) ?? 0;

  // What the recordings left wrong once they ended: `notes` notes and at most as many documents
  // for `owner`, none for anyone else, every call made while the owner was signed in, and nothing
  // left to do.
  ownerFaults(owner: string | null, notes: number): string[] {
    const found: string[] = [];
    for (const user of ["ann", "bob"]) {
      const count = this.notesOf(user).length;
      const expected = user === owner ? notes : 0;
      if (count !== expected) found.push(`${user} has ${count} notes, wanted ${expected}`);
      const documents = this.documentsOf(user);
      if (documents > expected) found.push(`${user} has ${documents} documents`);
    }
    for (const { what, signedIn } of this.actedFor) {
      if (signedIn !== owner) found.push(`${what} while ${signedIn} was signed in`);
    }
    const { main, popup } = this.storage.copies;
    if (!this.quiet()) found.push(`left: ${this.pendingCalls()} ${[...main.keys()]} ${[...popup.keys()]}`);
    return found;
  }

  // Completes the first call that may complete (the last when `lastFirst`); false when none may.
  async step(): Promise<boolean> {
    this.storage.deliver();
    const due = (call: Call) => call.due <= this.mono;
    const ready = this.calls.filter(due);
    if (ready.length === 0) return false;
    const index = this.calls.indexOf(this.lastFirst ? ready[ready.length - 1] : ready[0]);
    const [call] = this.calls.splice(index, 1);
    let outcome: { value?: unknown; error?: unknown; failed: boolean };
    try {
      outcome = { value: call.effect(), failed: false };
    } catch (error) {
      outcome = { error, failed: true };
    }
    // A closed page's calls still take effect on the native side; it only hears no answer.
    if (call.page.alive) {
      const answer = () => call.settle(outcome);
      if (call.page.heldUntil > this.mono) call.page.held.push(answer);
      else answer();
    }
    await flush();
    this.steps++;
    const inject = this.onStep.get(this.steps);
    if (inject) {
      this.onStep.delete(this.steps);
      inject();
      await flush();
    }
    return true;
  }

  // Lets the clock run by one poll: both windows tick.
  async tick() {
    this.now += tickMs;
    this.mono += tickMs;
    if (this.pressed && this.pressed.userId === null) this.pressed.userId = this.signedIn();
    this.storage.deliver();
    if (this.closeFallbackAt !== null && this.closeFallbackAt <= this.mono) this.closePopup();
    for (const timer of this.timers.filter((timer) => timer.due <= this.mono)) {
      this.timers.splice(this.timers.indexOf(timer), 1);
      if (!timer.page.alive) continue;
      if (timer.page.heldUntil > this.mono) timer.page.held.push(timer.fire);
      else timer.fire();
    }
    for (const page of [this.main?.page, this.popup?.page]) {
      if (page && page.heldUntil <= this.mono) page.held.splice(0).forEach((answer) => answer());
    }
    await flush();
    if (this.main) this.main.recordings.tick(this.signedIn() !== null);
    if (this.popup && this.popup.page.heldUntil <= this.mono) this.popup.recordings.tick();
    await flush();
  }

  // Runs calls and ticks until `done` holds, or `limitMs` of simulated time have passed.
  async runUntil(done: () => boolean, limitMs = 600_000) {
    const until = this.mono + limitMs;
    while (!done() && this.mono < until) {
      if (!(await this.step())) await this.tick();
    }
  }

  // Runs an action of a page to its end (or until its page goes).
  async act<T>(action: () => Promise<T>): Promise<T | undefined> {
    let ended = false;
    let result: T | undefined;
    const running = action().then(
      (value) => ((result = value), (ended = true)),
      () => (ended = true),
    );
    await flush();
    await this.runUntil(() => ended, 60_000);
    void running;
    return result;
  }

  // Starts an action of a page without waiting for it.
  start(action: () => Promise<unknown>) {
    void action().catch(() => {});
  }

  async wait(ms: number) {
    const until = this.mono + ms;
    await this.runUntil(() => this.mono >= until);
  }

  // Nothing left to do: no call waits, nothing records, no recording waits to be processed or
  // is left marked as in progress.
  quiet = () =>
    this.calls.length === 0 &&
    this.recorder.running === null &&
    readInProgress(this.storage.view("main")) === null &&
    ![...this.storage.copies.main.keys(), ...this.storage.copies.popup.keys()].some((key) =>
      key.startsWith(`${storageKeys.audioToProcess}:`),
    );

  private stopRecorder() {
    if (this.stopFailures-- > 0) throw "poisoned lock: another task failed inside";
    const path = this.recorder.running;
    if (path) {
      if (this.loseFileAtStop) this.recorder.files.delete(path);
      else this.recorder.files.set(path, "whole");
    }
    this.recorder.running = null;
  }

  private pipelinePorts(page: Page): PipelinePorts {
    const store = this.storage.view(page.window);
    const session = () => {
      const user = store.read(storageKeys.user);
      return { userId: user ? (JSON.parse(user) as { id: string }).id : null, token: store.read(storageKeys.authToken) };
    };
    // The native side acts for the user the token names; a user id in the call must match it.
    const asUser = (token: string | null, userId: string) => {
      if (token === null || this.tokens.get(token) !== userId) throw "Invalid token";
      if (this.expired.has(userId)) throw "JWT error: ExpiredSignature";
    };
    const database = (label: string) => {
      if (databaseCalls.includes(label) && this.mono < this.databaseAwayUntil) {
        throw "Failed to acquire a database connection: timed out after 30 s";
      }
    };
    return {
      store,
      now: () => this.now,
      monotonic: () => this.mono,
      limit: (work, limitMs) =>
        new Promise((resolve, reject) => {
          const timer = {
            page,
            due: this.mono + limitMs,
            fire: () => reject(new StepTimeout(`No answer within ${limitMs / 1000} s`)),
          };
          this.timers.push(timer);
          work.then(resolve, reject).finally(() => {
            const at = this.timers.indexOf(timer);
            if (at !== -1) this.timers.splice(at, 1);
          });
        }),
      session,
      ...recorderPorts(this.recordingClient(page)),
      transcribe: async (file) => {
        this.actedFor.push({ what: "upload", signedIn: session().userId });
        const [name, state] = (await file.text()).split("|");
        return this.call(page, "transcribe", () => {
          this.uploads++;
          const { refusedUploads, refusedFrom } = this.answers;
          if (refusedUploads > 0 && (refusedFrom ?? page.window) === page.window) {
            this.answers.refusedUploads--;
            throw new Error("Transcription failed (500): refused");
          }
          return `Transcript of ${name}${state === "partial" ? " (partial)" : ""}`;
        });
      },
      currentUser: (token) =>
        this.call(page, "get_current_user", () => {
          const id = this.tokens.get(token);
          if (!id) throw new Error("JWT error: InvalidToken");
          if (this.expired.has(id)) throw "JWT error: ExpiredSignature";
          database("get_current_user");
          return { id };
        }),
      createNote: (userId, request) => {
        this.actedFor.push({ what: "note", signedIn: session().userId });
        const token = session().token;
        const delayMs = this.answers.saveDelaysMs.shift() ?? 0;
        const unsaved = this.answers.unsavedSaves.shift();
        return this.call(
          page,
          "create_note",
          () => {
            asUser(token, userId);
            database("create_note");
            if (unsaved) throw unsaved;
            const note = {
              id: this.nextNoteId++,
              title: request.title,
              content: request.content ?? null,
              tags: request.tags ?? null,
            } as Note;
            this.notes.set(userId, [note, ...this.notesOf(userId)]);
            if (this.answers.failedAfterCommit-- > 0) throw "Failed to create note: connection lost";
            return note;
          },
          delayMs,
        );
      },
      notesOf: (userId) => {
        const token = session().token;
        return this.call(page, "get_notes", () => {
          asUser(token, userId);
          database("get_notes");
          return [...this.notesOf(userId)];
        });
      },
      insertDocument: (userId) => {
        this.actedFor.push({ what: `document for ${userId}`, signedIn: session().userId });
        return this.call(page, "insert_document", () => {
          this.documents.set(userId, this.documentsOf(userId) + 1);
          return true;
        });
      },
      alert: (text) => {
        this.alerts.push({ window: page.window, text, signedIn: this.signedIn() });
      },
      leaving: () => page.leaving,
      sleep: (ms) => this.call(page, "sleep", () => undefined, ms),
    };
  }
}

const agentCalls = ["transcribe", "insert_document"];
const closeAnswerWaitMs = 3000;
const reloadSpacingMs = 10_000;

// Lets every answered call's continuation run to its next call.
const flush = () => new Promise<void>((resolve) => setImmediate(resolve));
