import { afterAll, beforeAll, describe, expect, test, vi } from "vitest";
import { recordingId, recordingPath } from "../names";
import { leaseMs, unseenLimitMs } from "../time-limits";
import { downloads, World } from "./world";

// A recording's life under every order of events: each row runs a user's actions in both
// windows and, after the k-th call any page makes completes, one more event (a reload, a close,
// a sign-out, a second FINISH, RECORD, a slow start, a busy native side...), for every k. At the
// end each recording is one note of its owner (none when a step failed for good, and then an
// alert names the MP3), nobody else has one, no recording was stopped while the pop-up showed
// it, and nothing is left waiting.

const noop = () => {};
// The windows' polls.
const tickMs = 500;

interface Scenario {
  owner: string;
  // No recording becomes a note: each started one otherwise becomes one.
  fails?: boolean;
  // Uploads when nothing reloads or closes: a sign-out after the transcription uploads nothing
  // again.
  uploads: number;
  // Signed in at the start of the script, with both windows open.
  signedIn?: string | null;
  script(w: World): Promise<void>;
  // What else is wrong once it ran undisturbed.
  check?(w: World): string[];
  // More than one recording, which the owner model of the session events does not follow.
  recordings?: number;
  // Run with the session events only: an alert that storage refuses to keep lives in the
  // pop-up's page alone, so a page event that ends the page loses it.
  sessionEventsOnly?: true;
}

// RECORD once the pop-up offers it: a pop-up that is loading or starting shows it disabled.
async function record(w: World) {
  await w.runUntil(() => w.popup?.bar?.state.starting === false, 10_000);
  await w.press("record", true);
}
const finish = (w: World) => w.press("finish");
const stop = (w: World) => w.press("stop");
type Control = Parameters<World["press"]>[0];
// A press the event makes, only while the pop-up is open.
const pressOpen = (w: World, control: Control) => (w.popup ? w.press(control) : undefined);
// RECORD, and two seconds of recording.
async function recordFor2s(w: World) {
  await record(w);
  await w.wait(2000);
}
const uploading = (w: World) => w.pendingCalls().some((call) => call.endsWith("transcribe"));
const pending = (w: World, call: string) => w.pendingCalls().includes(call);
// How long the lease the pop-up last stored for its recording still runs; never longer than a
// lease, should the clock have been set back since it was stored.
const popupLeaseLeft = (w: World) => {
  const key = [...w.storage.copies.popup.keys()].find((stored) => stored.startsWith("audio_to_process:"));
  const until = key ? (JSON.parse(w.storage.copies.popup.get(key)!) as { leaseUntil: number }).leaseUntil : w.now;
  return Math.min(until - w.now, leaseMs);
};
const hourMs = 3_600_000;

// Set up, then RECORD for two seconds and Stop (the pop-up processes it) or FINISH (the main
// window does).
const ended = (end: "Stop" | "FINISH", setup: (w: World) => unknown): Scenario => ({
  owner: "ann",
  uploads: 1,
  async script(w) {
    await setup(w);
    await recordFor2s(w);
    await (end === "Stop" ? stop(w) : finish(w));
  },
});
// RECORD for two seconds, then the program ends: `restart` starts it again.
const cutOff = (restart: (w: World) => Promise<void>): Scenario => ({
  owner: "ann",
  uploads: 1,
  async script(w) {
    await recordFor2s(w);
    await restart(w);
  },
});
// RECORD for two seconds and Stop, then `act` while the pop-up uploads.
const whilePopupUploads = (act: (w: World) => unknown): Scenario => ({
  owner: "ann",
  uploads: 2,
  async script(w) {
    await recordFor2s(w);
    await stop(w);
    await w.runUntil(() => uploading(w), 5000);
    await act(w);
  },
});
// A step of either pipeline that never answers once.
const hangs = (end: "Stop" | "FINISH", label: string) => ({
  [`${end}, ${label} never answers once`]: ended(end, (w) => w.answers.hangs.set(label, 1)),
});

export const scenarios: Record<string, Scenario> = {
  "RECORD, FINISH": ended("FINISH", noop),
  "RECORD, Stop": ended("Stop", noop),
  "Stop, then FINISH while the pop-up uploads": whilePopupUploads(finish),
  "Stop, FINISH hands it over, then the pop-up's upload is refused": whilePopupUploads((w) => {
    w.answers.refusedUploads = 1;
    w.answers.refusedFrom = "popup";
    return finish(w);
  }),
  "FINISH, the main window's look for the Downloads folder fails at first": {
    owner: "ann",
    uploads: 1,
    async script(w) {
      w.downloadFailures = 3;
      await w.reloadMain();
      await recordFor2s(w);
      await finish(w);
    },
  },
  "FINISH, the recorder's stop fails": ended("FINISH", (w) => (w.native.stopFailures = 1)),
  "a hand-over stored by the earlier version, for nobody": {
    owner: "ann",
    uploads: 1,
    async script(w) {
      const audioPath = recordingPath(downloads, new Date(w.now - 60_000));
      w.native.files.set(audioPath, "whole");
      w.native.recordings.push({ path: audioPath, owner: undefined, stolen: false });
      w.seed(
        "main",
        "recording_started:1767603540000-k3j4h5g6",
        JSON.stringify({ noteTitle: "Note - 08:59:00", timestamp: w.now - 60_000, userId: null }),
      );
      w.seed(
        "main",
        "audio_to_process:1767603540000-k3j4h5g6",
        JSON.stringify({ audioPath, noteTitle: "Note - 08:59:00", timestamp: w.now - 59_800, userId: null }),
      );
      await w.reloadMain();
      await w.wait(1000);
    },
  },
  ...Object.fromEntries(
    (["FINISH", "Stop"] as const).map((end) => [
      `${end} while signed out`,
      {
        owner: "ann",
        uploads: 1,
        async script(w: World) {
          await record(w);
          w.signOut();
          await w.wait(2000);
          await (end === "Stop" ? stop(w) : finish(w));
        },
      },
    ]),
  ),
  "RECORD while nobody is signed in: the first user to sign in owns it": {
    owner: "bob",
    uploads: 1,
    signedIn: null,
    async script(w) {
      await recordFor2s(w);
      await finish(w);
      await w.wait(2000);
      w.signIn("bob");
    },
  },
  "RECORD signed out, ann signs in and out, bob signs in, FINISH: ann's": {
    owner: "ann",
    uploads: 1,
    signedIn: null,
    async script(w) {
      await record(w);
      w.signIn("ann");
      await w.wait(2000);
      w.signOut();
      w.signIn("bob");
      await w.wait(2000);
      await finish(w);
    },
  },
  "FINISH, the agent refuses the upload": {
    owner: "ann",
    fails: true,
    uploads: 1,
    async script(w) {
      w.answers.refusedUploads = 99;
      await recordFor2s(w);
      await finish(w);
    },
  },
  "FINISH, storage refuses every settled mark of the main window": {
    ...ended("FINISH", (w) => (w.refusesWrite = (window, _, text) => window === "main" && text.includes('"settledAt"'))),
    check: (w) => (w.made.filter((call) => call === "get_current_user").length > 1 ? ["the recording ran again"] : []),
  },
  "FINISH, the upload is refused and storage refuses every settled mark of the main window: told once": {
    ...ended("FINISH", (w) => {
      w.answers.refusedUploads = 99;
      w.refusesWrite = (window, _, text) => window === "main" && text.includes('"settledAt"');
    }),
    fails: true,
  },
  "Stop, the upload is refused as another user signs in, and storage refuses the pop-up's settled marks: told to its owner": {
    owner: "ann",
    fails: true,
    uploads: 1,
    sessionEventsOnly: true,
    async script(w) {
      w.answers.refusedUploads = 99;
      w.refusesWrite = (window, key, text) =>
        window === "popup" && key.startsWith("recording_progress:") && text.includes('"settledAt"');
      w.answers.heldAnswers.add("transcribe");
      await recordFor2s(w);
      await stop(w);
      await w.runUntil(() => pending(w, "popup:transcribe"), 10_000);
      await signInAs(w, "bob");
      await w.wait(2000);
      w.release("transcribe");
      await w.wait(5000);
    },
  },
  "Stop, storage refuses every progress of the pop-up: the main window takes the recording over": {
    ...ended("Stop", (w) => {
      w.refusesWrite = (window, key, text) =>
        window === "popup" && key.startsWith("audio_to_process:") && /"(transcript|savingAt|noted)"/.test(text);
    }),
    uploads: 2,
  },
  "Stop, then FINISH while the pop-up's document insert is under way": {
    owner: "ann",
    uploads: 1,
    async script(w) {
      w.answers.heldAnswers.add("insert_document");
      await recordFor2s(w);
      await stop(w);
      await w.runUntil(() => pending(w, "popup:insert_document"), 10_000);
      await finish(w);
      await w.wait(2000);
      w.release("insert_document");
    },
  },
  "Stop, an alert holds the pop-up until just before its lease ends": whilePopupUploads((w) =>
    w.holdPopup(popupLeaseLeft(w) - tickMs),
  ),
  "Stop, the save commits and then answers an error": ended("Stop", (w) => (w.native.failedAfterCommit = 1)),
  "FINISH, the save takes longer than its limit": ended("FINISH", (w) => w.answers.saveDelaysMs.push(50_000)),
  ...hangs("Stop", "get_current_user"),
  ...hangs("Stop", "read_audio_file"),
  ...hangs("Stop", "create_note"),
  ...hangs("FINISH", "create_note"),
  ...hangs("FINISH", "insert_document"),
  "FINISH with the session expired, then the owner signs in again": {
    owner: "ann",
    uploads: 1,
    async script(w) {
      w.native.expired.add("ann");
      await recordFor2s(w);
      await finish(w);
      await w.wait(5000);
      w.native.expired.delete("ann");
      w.signOut();
      w.signIn("ann");
    },
  },
  "Stop, the database is away for 20 s": ended("Stop", (w) => (w.databaseAwayUntil = w.mono + 22_000)),
  "FINISH, the clock is set forward an hour during a slow save": {
    owner: "ann",
    uploads: 1,
    async script(w) {
      w.answers.saveDelaysMs.push(20_000);
      await recordFor2s(w);
      await finish(w);
      await w.runUntil(() => pending(w, "main:create_note"), 10_000);
      w.jumpClock(hourMs);
    },
  },
  "Stop, the clock is set back an hour": {
    owner: "ann",
    uploads: 1,
    async script(w) {
      await recordFor2s(w);
      await stop(w);
      w.jumpClock(-hourMs);
    },
  },
  "FINISH, the database cancels the save by its statement timeout: saved again, without a look": {
    ...ended("FINISH", (w) =>
      w.native.unsavedSaves.push("Failed to create note: canceling statement due to statement timeout"),
    ),
    check: (w) => (w.made.includes("get_notes") ? ["the note was looked for"] : []),
  },
  "RECORD, the program ends, and the pop-up is opened at once as it starts again": cutOff(async (w) =>
    w.endProgram({ popupAtOnce: true }),
  ),
  "RECORD, the program ends, and the pop-up is opened 8 s after it starts again": cutOff(async (w) => {
    await w.endProgram();
    await w.wait(8000);
    await w.openPopup();
  }),
  "RECORD, the program ends, and RECORD again at once as it starts again, then FINISH": {
    owner: "ann",
    uploads: 2,
    recordings: 2,
    async script(w) {
      await recordFor2s(w);
      await w.endProgram({ popupAtOnce: true });
      await recordFor2s(w);
      await finish(w);
    },
  },
  "Stop, the file is gone before it is read": {
    owner: "ann",
    fails: true,
    uploads: 0,
    async script(w) {
      w.native.loseFileAtStop = true;
      await recordFor2s(w);
      await stop(w);
    },
  },
};

// A cut-off recording stored, the pop-up open at the restart, and RECORD pressed `afterMs` into
// the main window's watch over the cut-off one; the new recording then ends by Stop or FINISH.
const recordDuringTheWatch = (afterMs: number, end: "Stop" | "FINISH", setupMs = 0): Scenario => ({
  owner: "ann",
  uploads: 2,
  recordings: 2,
  async script(w) {
    await recordFor2s(w);
    await w.endProgram({ popupAtOnce: true });
    await w.wait(afterMs);
    if (setupMs) w.native.startSetupMs.push(setupMs);
    await record(w);
    await w.wait(2000);
    await (end === "Stop" ? stop(w) : finish(w));
  },
});
const watchMoments = Array.from({ length: 13 }, (_, i) => 2000 + 250 * i);
// Every moment of the sweep runs undisturbed; these also run with every event.
const eventMoments = [unseenLimitMs - tickMs, unseenLimitMs, unseenLimitMs + 750];
export const sweep: Record<string, Scenario> = Object.fromEntries(
  watchMoments.flatMap((afterMs) =>
    (["Stop", "FINISH"] as const).map((end) => [
      `a cut-off recording stored, RECORD ${afterMs / 1000} s after the restart, then ${end}`,
      recordDuringTheWatch(afterMs, end),
    ]),
  ),
);
const sweepWithEvents = (name: string) => eventMoments.some((afterMs) => name.includes(` ${afterMs / 1000} s after`));

Object.assign(scenarios, {
  "a cut-off recording stored, RECORD whose start takes 4 s at the watch's limit, then Stop": recordDuringTheWatch(
    unseenLimitMs - tickMs,
    "Stop",
    4000,
  ),
  "RECORD whose start takes 4 s, then FINISH": ended("FINISH", (w) => void w.native.startSetupMs.push(4000)),
  "RECORD, Pause, Resume, then FINISH": {
    owner: "ann",
    uploads: 1,
    async script(w) {
      await recordFor2s(w);
      await w.press("pause", true);
      await w.wait(2000);
      await w.press("resume", true);
      await w.wait(1000);
      await finish(w);
    },
  },
  "RECORD, Pause, then Stop while paused": {
    owner: "ann",
    uploads: 1,
    async script(w) {
      await recordFor2s(w);
      await w.press("pause", true);
      await w.wait(1000);
      await stop(w);
    },
  },
  "RECORD while the native side is busy for 4 s, then Stop": ended("Stop", (w) => void (w.busyUntil = w.mono + 4000)),
} satisfies Record<string, Scenario>);

type Event = (w: World, scenario: Scenario) => void | Promise<void>;
const other = (owner: string) => (owner === "ann" ? "bob" : "ann");

export const pageEvents: Record<string, Event> = {
  "the main window reloads": (w) => w.reloadMain(),
  "the pop-up reloads": (w) => w.reloadPopup(),
  "the window manager closes the pop-up": (w) => w.closePopup(),
  "the window manager asks the pop-up to close": (w) => w.requestPopupClose(),
  "a second FINISH": (w) => pressOpen(w, "finish"),
  "a second Stop": (w) => pressOpen(w, "stop"),
  "RECORD is pressed": (w) => pressOpen(w, "record"),
  "Pause is pressed": (w) => pressOpen(w, "pause"),
  "Resume is pressed": (w) => pressOpen(w, "resume"),
  "the next start's set-up holds the recorder for 4 s": (w) => void w.native.startSetupMs.push(4000),
  "the native side is busy for 4 s: commands wait in its queue": (w) => void (w.busyUntil = w.mono + 4000),
  "an alert holds the pop-up past its lease": (w) => w.holdPopup(45_000),
  "an alert holds the pop-up until just past its lease": (w) => w.holdPopup(leaseMs + tickMs),
  "the clock is set forward an hour": (w) => w.jumpClock(hourMs),
  "the clock is set back an hour": (w) => w.jumpClock(-hourMs),
  "the windows' answers cross from then on": (w) => void (w.lastFirst = true),
  "the pop-up's web process ends": (w) => w.crashPopup(),
  "the program ends and starts again": (w) => w.endProgram(),
  "the program ends and starts again with the pop-up opened at once": (w) => w.endProgram({ popupAtOnce: true }),
  "storage refuses the main window's next write": (w) => void w.refuseNext.add("main"),
  "storage refuses the pop-up's next write": (w) => void w.refuseNext.add("popup"),
};

// Sign-ins run with copies that meet at once: a pop-up whose copy lags behind a sign-in made
// right before RECORD credits the user it still sees.
export const sessionEvents: Record<string, Event> = {
  "the owner signs out and another user signs in": (w, { owner }) => {
    w.signOut();
    w.signIn(other(owner));
  },
  "the owner signs in again": (w, { owner }) => {
    w.signOut();
    w.signIn(owner);
  },
};

// The users the recordings belong to, the scenario's owner for those nobody claimed yet.
const owners = (w: World, scenario: Scenario) => [
  ...new Set([scenario.owner, ...w.native.recordings.map(({ owner }) => owner ?? scenario.owner)]),
];

async function signInAs(w: World, user: string) {
  if (w.signedIn() === user) return;
  w.signOut();
  w.signIn(user);
}

export async function live(scenario: Scenario, lagMs: number, inject?: { at: number; event: Event }) {
  const w = new World(lagMs);
  await w.openMain();
  const signedIn = scenario.signedIn === undefined ? "ann" : scenario.signedIn;
  if (signedIn) w.signIn(signedIn);
  await w.openPopup();
  if (inject) w.onStep.set(inject.at, () => inject.event(w, scenario));
  await w.wait(1000);
  await scenario.script(w);
  // A recording the pop-up still shows (the event pressed RECORD) is finished; what still waits
  // is processed once its owner is signed in (again, if the event signed the owner out).
  const showsRecording = () => w.popup?.bar?.state.recording === true && w.native.recorder.path !== null;
  for (let round = 0; round < 8 && !w.quiet(); round++) {
    await w.runUntil(w.quiet, showsRecording() ? 20_000 : 120_000);
    if (showsRecording()) await w.press("finish");
    else await signInAs(w, owners(w, scenario)[round % owners(w, scenario).length]);
  }
  await w.runUntil(w.quiet);
  // A failure's alert waits for its owner.
  for (const owner of owners(w, scenario)) {
    await signInAs(w, owner);
    await w.wait(2000);
  }
  return w;
}

const recordingAlert = /^Recording processing failed:/;
// The alerts of the pop-up's own controls, shown to whoever pressed them.
const controlAlert = /^(Failed to (start|stop) recording: |Failed to (pause|resume) recording: )/;

// `pagesKept`: no page was reloaded or closed, so nothing had to be uploaded again.
export function faults(w: World, scenario: Scenario, { undisturbed = false, pagesKept = false } = {}): string[] {
  const found: string[] = [];
  if (undisturbed) {
    for (const { path, owner } of w.native.recordings) {
      if (owner !== scenario.owner) found.push(`${recordingId(path)} owned by ${owner}, wanted ${scenario.owner}`);
    }
  }
  const uploadsFault = undisturbed ? w.uploads !== scenario.uploads : pagesKept && w.uploads > scenario.uploads;
  if (uploadsFault) found.push(`${w.uploads} uploads, wanted ${scenario.uploads}`);
  found.push(...w.faults(scenario.fails ?? false));
  if ([...w.native.notes.values()].flat().some((note) => note.content?.includes("(partial)"))) {
    found.push("a note was made of a file still being recorded");
  }
  // A failed recording is told once, to its owner; one whose file the recorder never began (the
  // program ended during its start) may be told once too.
  const owner = new Map(w.native.recordings.map(({ path, owner }) => [recordingId(path), owner]));
  const named = (file: string) => w.alerts.filter((alert) => alert.text.includes(file)).length;
  for (const file of owner.keys()) {
    if (named(file) !== (scenario.fails ? 1 : 0)) found.push(`alerts naming ${file}: ${JSON.stringify(w.alerts)}`);
  }
  for (const { text, signedIn } of w.alerts) {
    if (controlAlert.test(text)) continue;
    const file = /mixed-audio-[\dTZ-]+\.mp3/.exec(text)?.[0];
    if (!file || !recordingAlert.test(text) || (!owner.has(file) && named(file) > 1)) found.push(`alert: ${text}`);
    else if (owner.has(file) && signedIn !== owner.get(file)) found.push(`an alert about ${file} shown to ${signedIn}`);
  }
  if (undisturbed) found.push(...(scenario.check?.(w) ?? []));
  return found;
}

// The table with storage copies meeting after `lagMs`, in `parts` files that run side by side:
// this file's `part` takes every `parts`-th event, and part 0 the undisturbed rows.
export const describeLife = (lagMs: number, part: number, parts: number) =>
  describe(`storage copies meeting after ${lagMs} ms`, () => {
    beforeAll(() => {
      for (const level of ["log", "warn", "error"] as const) vi.spyOn(console, level).mockImplementation(noop);
    });
    afterAll(() => vi.restoreAllMocks());

    const all = { ...scenarios, ...sweep };
    const undisturbed = part === 0 ? Object.entries(all) : [];
    test.each(undisturbed)("%s, undisturbed", async (_, scenario) => {
      expect(faults(await live(scenario, lagMs), scenario, { undisturbed: true })).toEqual([]);
    });

    const events = { ...pageEvents, ...(lagMs === 0 && sessionEvents) };
    const disturbed = Object.entries(all).filter(([name]) => name in scenarios || sweepWithEvents(name));
    const rows = disturbed.flatMap(([name, scenario]) =>
      Object.entries(events)
        .filter(([eventName], i) => i % parts === part && !(scenario.recordings && eventName in sessionEvents))
        .filter(([eventName]) => !scenario.sessionEventsOnly || eventName in sessionEvents)
        .map(([eventName, event]) => [name, eventName, scenario, event] as const),
    );
    test.each(rows)("%s; %s between any two steps", async (_, eventName, scenario, event) => {
      const steps = (await live(scenario, lagMs)).steps;
      const pagesKept = eventName in sessionEvents;
      const failed: string[] = [];
      for (let at = 1; at <= steps; at++) {
        const found = faults(await live(scenario, lagMs, { at, event }), scenario, { pagesKept });
        if (found.length) failed.push(`after step ${at}: ${found.join("; ")}`);
      }
      expect(failed).toEqual([]);
    });
  });
