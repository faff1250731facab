import "./page-globals";
// The modules the pages load when first needed, loaded up front so that a page loads at once.
import "../../services/agent.service";
import "../../services/auth.service";
import "../../services/note.service";
import "../../services/recording.service";
import "../popup-recordings";
import "../ports";
import popupWindow from "../../recording-popup-window.json";
import type { WexoBridge } from "../../services/bridge";
import { storageKeys, webStorage } from "../../services/storage";
import { PopupBar } from "../../screens/recording-popup/popup-bar";
import { recordingId } from "../names";
import { readInProgress } from "../records";
import { watchMainWindowRecordings } from "../use-main-window-recordings";
import { laneOf, type Lane, NativeSide } from "./native-side";
import { inPage, type PageGlobals } from "./page-globals";
import { SharedStorage, type WindowName } from "./shared-storage";

// A simulated machine for the recording pages: both windows' pages, each running the shipped
// modules over globals of its own (the shell's bridge, its copy of the shared storage, its
// timers, the agent service behind `fetch`), the native side and the agent service. Both
// windows' copies of the storage meet after a delay. The world runs on simulated clocks: every
// call a page makes waits in a queue until it is due, and every timer fires at its time, so a
// test decides the order of events and can reload, close, sign out, end the program or refuse a
// write between any two of them.

export const downloads = "/home/ann/Downloads";
const start = Date.UTC(2026, 0, 5, 9, 0, 0);
const agentBase = "http://agent.test";
// The shell closes a pop-up that does not take the window manager's close request by then, and
// loads a crashed page again only once in this time.
const closeAnswerWaitMs = 3000;
// The main window's poll of the shared storage.
const mainPollMs = 500;
const reloadSpacingMs = 10_000;

interface Call {
  page: Page;
  label: string;
  lane: Lane | "agent";
  arrival: number;
  // When it completes, by the monotonic clock.
  due: number;
  effect: () => unknown;
  settle: (outcome: { value?: unknown; error?: unknown; failed: boolean }) => void;
}

interface Timer {
  id: number;
  page: Page;
  due: number;
  every: number | null;
  fire: () => void;
}

let nextTimerId = 1;

class Page implements PageGlobals {
  alive = true;
  // An alert holds the page's script: answers and timers wait until it is dismissed.
  heldUntil = 0;
  readonly held: (() => void)[] = [];
  readonly events = new EventTarget();
  readonly callbacks = new Map<number, (message: unknown) => void>();
  readonly bridge: WexoBridge;
  readonly storage: Storage;
  bar: PopupBar | null = null;
  stop: () => void = () => {};
  private nextCallback = 1;

  constructor(
    readonly world: World,
    readonly window: WindowName,
  ) {
    this.storage = world.storage.areaOf(window);
    this.bridge = {
      invoke: (command, args) => world.invoke(this, command, args as Record<string, unknown> | undefined),
      registerCallback: (fn) => {
        const id = this.nextCallback++;
        this.callbacks.set(id, fn);
        return id;
      },
      unregisterCallback: (id) => void this.callbacks.delete(id),
      metadata: {
        windowLabel: window === "main" ? "main" : popupWindow.label,
        settings: { agentBaseUrl: agentBase, agentApiKey: "key", githubApiBaseUrl: "" },
      },
    };
  }

  fetch = (url: string, init?: RequestInit) => this.world.agentRequest(this, url, init);
  alert = (text: string) => this.world.alerted(this, text);
  setTimer = (fire: () => void, ms: number, repeat: boolean) => this.world.setTimer(this, fire, ms, repeat);
  clearTimer = (id: number) => this.world.clearTimer(id);
  now = () => this.world.now;
  monotonic = () => this.world.mono;

  // Who this window's copy of the storage says is signed in.
  signedIn(): string | null {
    const text = this.storage.getItem(storageKeys.user);
    return text ? (JSON.parse(text) as { id: string }).id : null;
  }
}

export interface Answers {
  // Uploads refused before the agent answers (the first ones), from any window or from one.
  refusedUploads: number;
  refusedFrom?: WindowName;
  // How long the next saves take on the native side (the pool waits for a connection).
  saveDelaysMs: number[];
  // Calls, by label, that never answer, the next ones made.
  hangs: Map<string, number>;
  // Calls, by label, that wait for their answers (held on cue) until released.
  heldAnswers: Set<string>;
}

export class World {
  // The wall clock, which may be set either way, and the monotonic clock, which runs on.
  now = start;
  mono = 0;
  readonly storage: SharedStorage;
  readonly native = new NativeSide();
  // Alerts shown, with who was signed in then.
  // Owners the main window saw for recordings whose start had not reached the recorder yet.
  private readonly claimedBeforeStart = new Map<string, string>();
  readonly alerts: { window: WindowName; text: string; signedIn: string | null }[] = [];
  readonly answers: Answers = { refusedUploads: 0, saveDelaysMs: [], hangs: new Map(), heldAnswers: new Set() };
  // Documents inserted, by user.
  readonly documents = new Map<string, number>();
  // Until when (monotonic) the database is away, and the native side busy: commands that
  // arrive meanwhile wait in the queue until then.
  databaseAwayUntil = -1;
  busyUntil = -1;
  // Calls that complete last first, so that the two windows' answers cross.
  lastFirst = false;
  uploads = 0;
  // Uploads, notes and documents made, by the recording's file, with who the window that made
  // them saw signed in.
  readonly actedFor: { what: string; file: string; signedIn: string | null }[] = [];
  downloadFailures = 0;
  // Storage refuses the window's write of the key.
  refusesWrite?: (window: WindowName, key: string, text: string) => boolean;
  // Storage refuses the next write of each window named.
  readonly refuseNext = new Set<WindowName>();
  // The pop-up's window stays with its page ended (its web process gone).
  popupPageEnded = false;
  private popupReloadedAt: number | null = null;
  // Native calls made, by label.
  readonly made: string[] = [];
  // When the shell closes the pop-up whose page did not take the close request.
  private closeFallbackAt: number | null = null;
  steps = 0;
  // Runs after the step of that number completes.
  readonly onStep = new Map<number, () => Promise<void> | void>();
  private readonly calls: Call[] = [];
  private readonly timers: Timer[] = [];
  private recorderFree = 0;
  private signIns = 0;
  private outsideWrites = false;

  main: Page | null = null;
  popup: Page | null = null;

  constructor(lagMs = 0) {
    this.storage = new SharedStorage(
      {
        mono: () => this.mono,
        refuses: (window, key, text) => this.refuses(window, key, text),
        changed: (window, key) => this.storageChanged(window, key),
      },
      lagMs,
    );
  }

  // Pages.

  private refuses(window: WindowName, key: string, text: string): boolean {
    if (this.outsideWrites) return false;
    if (this.refuseNext.delete(window)) return true;
    return this.refusesWrite?.(window, key, text) ?? false;
  }

  // The other window's change reaches the page as the engine tells it: a `storage` event.
  private storageChanged(window: WindowName, key: string) {
    const page = window === "main" ? this.main : this.popup;
    if (!page?.alive) return;
    // The main window polls at the event.
    if (page === this.main) this.claimOwners();
    inPage(page, () => page.events.dispatchEvent(Object.assign(new Event("storage"), { key })));
  }

  // The main window's page loads: its poll for recordings runs while a user is signed in.
  async openMain() {
    const page = new Page(this, "main");
    this.main = page;
    const watch = inPage(page, () => watchMainWindowRecordings(() => page.signedIn() !== null));
    page.stop = watch.stop;
    await this.settleLoad(watch.loaded);
  }

  // The pop-up's page loads: its bar takes up a running recording among the calls to complete.
  async openPopup() {
    this.popupPageEnded = false;
    const page = new Page(this, "popup");
    this.popup = page;
    const bar = inPage(page, () => new PopupBar());
    page.bar = bar;
    page.stop = inPage(page, () => bar.mount());
    await this.settleLoad(bar.loaded);
  }

  // A page's modules load at once on the simulated clocks.
  private async settleLoad(loaded: Promise<void>) {
    let done = false;
    void loaded.finally(() => (done = true));
    for (let round = 0; !done && round < 10_000; round++) await flush();
    if (!done) throw new Error("a page's modules did not load");
    await flush();
  }

  // The window manager asks to close the pop-up: a page that listens is told and closes the
  // window itself; one that does not take the request in time has it closed for it.
  requestPopupClose() {
    const page = this.popup;
    if (!page) return;
    const listener = this.listeners.find((entry) => entry.page === page && entry.event === "close-requested");
    if (!listener) {
      this.closePopup();
      return;
    }
    this.closeFallbackAt = this.mono + closeAnswerWaitMs;
    this.deliver(page, () => page.callbacks.get(listener.handler)?.({ event: "close-requested", id: listener.id, payload: null }));
  }

  private readonly listeners: { page: Page; event: string; handler: number; id: number }[] = [];
  private nextListener = 1;

  // The pop-up's web process ends: the shell loads the page again, unless it did so within the
  // last 10 s; the window then stays, empty.
  async crashPopup() {
    this.closePopup();
    if (this.popupReloadedAt === null || this.mono - this.popupReloadedAt > reloadSpacingMs) {
      this.popupReloadedAt = this.mono;
      await this.openPopup();
    } else this.popupPageEnded = true;
  }

  // The program ends (a crash, a kill, the session's end): every page goes, the native side
  // with it and the recorder stops where it was; storage is kept. `restart`: it is started
  // again, with the pop-up opened at once when `popupAtOnce`.
  async endProgram({ restart = true, popupAtOnce = false } = {}) {
    for (const page of [this.main, this.popup]) if (page) this.leave(page);
    // The native side's calls end with it, answered or not.
    this.calls.length = 0;
    this.recorderFree = this.mono;
    this.main = null;
    this.popup = null;
    this.closeFallbackAt = null;
    this.popupPageEnded = false;
    this.popupReloadedAt = null;
    this.native.stop();
    this.storage.persist();
    if (!restart) return;
    await this.openMain();
    if (popupAtOnce) await this.openPopup();
  }

  async reloadMain() {
    if (this.main) this.leave(this.main);
    await this.openMain();
  }

  closePopup() {
    if (this.popup) this.leave(this.popup);
    this.popup = null;
    this.closeFallbackAt = null;
  }

  async reloadPopup() {
    this.closePopup();
    await this.openPopup();
  }

  // A page that goes cancels its requests to the agent service, which fail while its script
  // still runs, before it says it is going; the native side's answers never reach it.
  private leave(page: Page) {
    for (const call of this.calls.filter((call) => call.page === page && call.lane === "agent")) {
      this.calls.splice(this.calls.indexOf(call), 1);
      // An insert's request has reached the service.
      if (call.label === "insert_document") call.effect();
      inPage(page, () => call.settle({ error: new TypeError("Load request cancelled"), failed: true }));
    }
    inPage(page, () => {
      page.events.dispatchEvent(new Event("pagehide"));
      page.stop();
    });
    page.alive = false;
    for (let i = this.listeners.length - 1; i >= 0; i--) if (this.listeners[i].page === page) this.listeners.splice(i, 1);
  }

  // Holds the pop-up's script as an open alert would, for `ms`.
  holdPopup(ms: number) {
    if (this.popup) this.popup.heldUntil = this.mono + ms;
  }

  // The user's presses in the pop-up's bar, through its own guards; a pop-up that has gone is
  // opened again from the dock first.
  async press(control: "record" | "pause" | "resume" | "stop" | "finish", wait = false) {
    if (!this.popup) {
      await this.openPopup();
      await this.runUntil(() => this.pendingCalls().length === 0, 5000);
    }
    const page = this.popup!;
    const bar = page.bar!;
    const action = () => {
      if (control === "record") return bar.record();
      if (control === "pause" || control === "resume") return bar.pauseOrResume(control === "pause");
      return control === "stop" ? bar.stop() : bar.finish();
    };
    const done = inPage(page, action);
    if (wait) await this.act(done);
  }

  // Accounts: a sign-in stores a new token and the user in the main window's copy.

  // Storage as the test sets it up, outside the recording code: never refused.
  seed(window: WindowName, key: string, text: string) {
    this.outsideWrites = true;
    this.storage.areaOf(window).setItem(key, text);
    this.outsideWrites = false;
  }

  // The session's writes are the sign-in screen's, which storage never refuses here.
  signIn(userId: string) {
    const token = `token-${userId}-${++this.signIns}`;
    this.native.tokens.set(token, userId);
    this.seed("main", storageKeys.authToken, token);
    this.seed("main", storageKeys.user, JSON.stringify({ id: userId, username: userId }));
  }

  signOut() {
    const store = this.storage.areaOf("main");
    store.removeItem(storageKeys.authToken);
    store.removeItem(storageKeys.user);
  }

  signedIn(): string | null {
    const text = this.storage.copies.main.get(storageKeys.user);
    return text ? (JSON.parse(text) as { id: string }).id : null;
  }

  notesOf = (userId: string) => this.native.notesOf(userId);
  documentsOf = (userId: string) => this.documents.get(userId) ?? 0;

  // The native side.

  invoke(page: Page, command: string, args: Record<string, unknown> | undefined): Promise<unknown> {
    const lane = laneOf(command);
    // Who the calling window sees signed in: a recording started then is that user's.
    const signedIn = page.signedIn();
    if (command === "create_note") {
      const { content } = args!.request as { content: string };
      this.actedFor.push({ what: "note", file: transcribed(content), signedIn });
    }
    const arrival = this.mono;
    return this.call(page, command, lane, () => this.run(page, command, args, arrival, signedIn), this.durationOf(command));
  }

  private durationOf(command: string): number {
    if (command === "create_note") return this.answers.saveDelaysMs.shift() ?? 0;
    return this.native.durationOf(command);
  }

  private run(page: Page, command: string, args: Record<string, unknown> | undefined, arrival: number, signedIn: string | null) {
    const lane = laneOf(command);
    if (lane === "recorder") {
      if (command === "stop_desktop_recording") this.noteStop(page, args?.outputPath);
      const answer = this.native.recorderCommand(command, args, signedIn);
      const started = command === "start_desktop_recording" && this.native.recording(args!.outputPath as string);
      if (started && started.owner === undefined) started.owner = this.claimedBeforeStart.get(started.path);
      return answer;
    }
    if (lane === "database") {
      return this.native.databaseCommand(command, args ?? {}, this.mono - arrival, this.mono < this.databaseAwayUntil);
    }
    if (lane === "shell") return this.shell(page, command, args ?? {});
    if (command === "read_audio_file") return this.native.readAudioFile(args!.path as string);
    if (command === "notify_recording_started" || command === "notify_note_created") return null;
    throw `Command ${command} not found`;
  }

  // A stop from the main window of the recording that the pop-up shows as recording, unless Stop
  // or FINISH handed it over (the pop-up may show it still, behind an alert).
  private noteStop(page: Page, named: unknown) {
    const path = this.native.recorder.path;
    const shown = this.popup?.alive && this.popup.bar?.state.recording;
    const stops = path !== null && (named === undefined || named === path);
    const handedOver = path !== null && this.storage.copies.main.has(`${storageKeys.audioToProcess}:${recordingId(path)}`);
    if (page.window === "main" && stops && shown && !handedOver) this.native.recording(path)!.stolen = true;
  }

  private shell(page: Page, command: string, args: Record<string, unknown>): unknown {
    switch (command) {
      case "plugin:path.resolve_directory":
        if (page.window === "main" && this.downloadFailures-- > 0) throw "Failed to resolve the Downloads folder";
        return downloads;
      case "plugin:window.page_state":
        return this.popup?.alive ? "live" : this.popupPageEnded ? "ended" : "none";
      case "plugin:window.close":
        if (page === this.popup) this.closePopup();
        return null;
      case "plugin:window.hold_close":
        if (page === this.popup) this.closeFallbackAt = null;
        return null;
      case "plugin:event.listen": {
        const id = this.nextListener++;
        this.listeners.push({ page, event: args.event as string, handler: args.handler as number, id });
        return id;
      }
      case "plugin:event.unlisten": {
        const at = this.listeners.findIndex((entry) => entry.page === page && entry.id === args.eventId);
        if (at !== -1) this.listeners.splice(at, 1);
        return null;
      }
      case "plugin:window.start_dragging":
        return null;
    }
    throw `Command ${command} not found`;
  }

  // The agent service, behind the page's `fetch`.
  agentRequest(page: Page, url: string, init?: RequestInit): Promise<Response> {
    const path = url.startsWith(agentBase) ? url.slice(agentBase.length) : url;
    if (path === "/transcribe-enhance") {
      const form = init!.body as FormData;
      const file = form.get("file") as File;
      const signedIn = page.signedIn();
      return file.text().then((content) => {
        const [name, state] = content.split("|");
        this.actedFor.push({ what: "upload", file: name, signedIn });
        return this.call(page, "transcribe", "agent", () => {
          this.uploads++;
          const { refusedUploads, refusedFrom } = this.answers;
          if (refusedUploads > 0 && (refusedFrom ?? page.window) === page.window) {
            this.answers.refusedUploads--;
            return new Response("refused", { status: 500 });
          }
          const text = `Transcript of ${name}${state === "partial" ? " (partial)" : ""}`;
          return Response.json({ enhanced_text: text });
        });
      });
    }
    if (path === "/opensearch/document/insert") {
      const { user_id: userId, text } = JSON.parse(String(init!.body)) as { user_id: string; text: string };
      this.actedFor.push({ what: `document for ${userId}`, file: transcribed(text), signedIn: page.signedIn() });
      return this.call(page, "insert_document", "agent", () => {
        this.documents.set(userId, this.documentsOf(userId) + 1);
        return Response.json({});
      });
    }
    return Promise.resolve(new Response("not found", { status: 404 }));
  }

  alerted(page: Page, text: string) {
    this.alerts.push({ window: page.window, text, signedIn: this.signedIn() });
  }

  // The scheduler.

  private call<T>(page: Page, label: string, lane: Lane | "agent", effect: () => T, durationMs = 0): Promise<T> {
    if (!page.alive) return new Promise<T>(() => {});
    this.made.push(label);
    const hangs = this.answers.hangs.get(label) ?? 0;
    if (hangs > 0) {
      this.answers.hangs.set(label, hangs - 1);
      return new Promise<T>(() => {});
    }
    let begins = this.mono;
    if (lane !== "shell" && lane !== "agent") begins = Math.max(begins, this.busyUntil);
    if (lane === "recorder") begins = Math.max(begins, this.recorderFree);
    let due = begins + durationMs;
    if (lane === "recorder") this.recorderFree = due;
    if (this.answers.heldAnswers.has(label)) due = Infinity;
    return new Promise<T>((resolve, reject) => {
      this.calls.push({
        page,
        label,
        lane,
        arrival: this.mono,
        due,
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

  setTimer(page: Page, fire: () => void, ms: number, repeat: boolean): number {
    const id = nextTimerId++;
    const delay = Math.max(0, ms);
    this.timers.push({ id, page, due: this.mono + delay, every: repeat ? Math.max(1, delay) : null, fire });
    return id;
  }

  clearTimer(id: number) {
    const at = this.timers.findIndex((timer) => timer.id === id);
    if (at !== -1) this.timers.splice(at, 1);
  }

  // An answer or event for the page: held while an alert holds it.
  private deliver(page: Page, answer: () => void) {
    if (!page.alive) return;
    const run = () => inPage(page, answer);
    if (page.heldUntil > this.mono) page.held.push(run);
    else run();
  }

  // Completes the first call that may complete (the last when `lastFirst`); false when none may.
  // The recorder's commands complete in the order they arrived.
  async step(): Promise<boolean> {
    this.storage.deliver();
    const firstOfRecorder = this.calls.find((call) => call.lane === "recorder");
    const ready = this.calls.filter(
      (call) => call.due <= this.mono && (call.lane !== "recorder" || call === firstOfRecorder),
    );
    if (ready.length === 0) return false;
    const call = this.lastFirst ? ready[ready.length - 1] : ready[0];
    this.calls.splice(this.calls.indexOf(call), 1);
    let outcome: { value?: unknown; error?: unknown; failed: boolean };
    try {
      outcome = { value: call.effect(), failed: false };
    } catch (error) {
      outcome = { error, failed: true };
    }
    // A closed page's calls still take effect on the native side; it only hears no answer.
    this.deliver(call.page, () => call.settle(outcome));
    await flush();
    this.steps++;
    const inject = this.onStep.get(this.steps);
    if (inject) {
      this.onStep.delete(this.steps);
      await inject();
      await flush();
    }
    return true;
  }

  // The time of the next event: a timer, a call, a storage delivery or the close fallback.
  private nextEvent(): number {
    let next = Infinity;
    for (const timer of this.timers) next = Math.min(next, Math.max(timer.due, timer.page.heldUntil));
    for (const call of this.calls) next = Math.min(next, call.due);
    next = Math.min(next, this.storage.nextDelivery() ?? Infinity, this.closeFallbackAt ?? Infinity);
    for (const page of [this.main, this.popup]) if (page && page.held.length) next = Math.min(next, page.heldUntil);
    return next;
  }

  // Lets the clocks run to the next event, at most to `until`, and runs what is due then.
  private async advance(until: number) {
    const next = Math.max(this.mono, Math.min(this.nextEvent(), until));
    this.now += next - this.mono;
    this.mono = next;
    this.storage.deliver();
    if (this.closeFallbackAt !== null && this.closeFallbackAt <= this.mono) this.closePopup();
    for (const page of [this.main, this.popup]) {
      if (page && page.heldUntil <= this.mono) page.held.splice(0).forEach((answer) => answer());
    }
    for (const timer of this.timers.filter((timer) => timer.due <= this.mono && timer.page.heldUntil <= this.mono)) {
      if (!this.timers.includes(timer)) continue;
      if (!timer.page.alive) {
        this.clearTimer(timer.id);
        continue;
      }
      if (timer.every === null) this.clearTimer(timer.id);
      else timer.due += timer.every * Math.max(1, Math.ceil((this.mono - timer.due + 1) / timer.every));
      if (timer.page === this.main && timer.every === mainPollMs) this.claimOwners();
      inPage(timer.page, timer.fire);
      await flush();
    }
    await flush();
  }

  // A recording begun with nobody signed in is the first user the main window's poll saw signed
  // in, from the moment its record is stored (its start may not have reached the recorder yet).
  private claimOwners() {
    const signedIn = this.main?.alive ? this.signedIn() : null;
    if (signedIn === null) return;
    for (const recording of this.native.recordings) if (recording.owner === undefined) recording.owner = signedIn;
    const stored = readInProgress(webStorage(() => this.storage.areaOf("main")));
    if (stored && (stored.userId ?? null) === null && !this.claimedBeforeStart.has(stored.outputPath)) {
      this.claimedBeforeStart.set(stored.outputPath, signedIn);
    }
  }

  // Runs calls and timers until `done` holds, or `limitMs` of simulated time have passed.
  async runUntil(done: () => boolean, limitMs = 600_000) {
    const until = this.mono + limitMs;
    while (!done() && this.mono < until) {
      if (!(await this.step())) await this.advance(until);
    }
  }

  // Runs an action of a page to its end (or until its page goes).
  async act<T>(action: Promise<T>): Promise<T | undefined> {
    let ended = false;
    let result: T | undefined;
    void action.then(
      (value) => ((result = value), (ended = true)),
      () => (ended = true),
    );
    await flush();
    await this.runUntil(() => ended, 60_000);
    return result;
  }

  async wait(ms: number) {
    const until = this.mono + ms;
    await this.runUntil(() => this.mono >= until);
  }

  // Nothing left to do: no call waits, nothing records, no recording waits to be processed or
  // is left marked as in progress.
  quiet = () =>
    this.calls.length === 0 &&
    ![this.main, this.popup].some((page) => page?.alive && page.held.length > 0) &&
    this.native.recorder.path === null &&
    readInProgress(webStorage(() => this.storage.areaOf("main"))) === null &&
    ![...this.storage.copies.main.keys(), ...this.storage.copies.popup.keys()].some((key) =>
      key.startsWith(`${storageKeys.audioToProcess}:`),
    );

  // What the recordings left wrong once they ended: each recording one note of its owner (none
  // when `fails`) and at most as many documents, nothing for anyone else, every upload, note and
  // document made while the owner was signed in, no recording stopped while the pop-up showed it,
  // the pop-up showing no recording that does not record, and nothing left to do.
  faults(fails: boolean): string[] {
    const found: string[] = [];
    const wanted = new Map<string, number>();
    for (const { owner } of this.native.recordings) {
      if (owner) wanted.set(owner, (wanted.get(owner) ?? 0) + (fails ? 0 : 1));
    }
    for (const user of new Set(["ann", "bob", ...wanted.keys()])) {
      const count = this.notesOf(user).length;
      const expected = wanted.get(user) ?? 0;
      if (count !== expected) found.push(`${user} has ${count} notes, wanted ${expected}`);
      const documents = this.documentsOf(user);
      if (documents > expected) found.push(`${user} has ${documents} documents`);
    }
    for (const { what, file, signedIn } of this.actedFor) {
      const owner = this.native.recordings.find(({ path }) => recordingId(path) === file)?.owner;
      if (signedIn !== owner) found.push(`${what} of ${file} (${owner}'s) while ${signedIn} was signed in`);
      if (what.startsWith("document for ") && what !== `document for ${owner}`) found.push(`${what} of ${owner}'s ${file}`);
    }
    for (const { path, stolen } of this.native.recordings) {
      if (stolen) found.push(`the main window stopped ${path} while the pop-up showed it recording`);
    }
    if (this.popup?.alive && this.popup.bar?.state.recording && this.native.recorder.path === null) {
      found.push("the pop-up shows a recording while nothing records");
    }
    const { main, popup } = this.storage.copies;
    if (!this.quiet()) found.push(`left: ${this.pendingCalls()} ${[...main.keys()]} ${[...popup.keys()]}`);
    return found;
  }
}

// The recording file a transcript was made of.
const transcribed = (text: string) => /^Transcript of (\S+)/.exec(text)?.[1] ?? text;

// Lets every answered call's continuation run to its next call.
const flush = () => new Promise<void>((resolve) => setImmediate(resolve));
