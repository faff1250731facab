import { afterAll, beforeAll, describe, expect, test, vi } from "vitest";
import { leaseMs } from "./lifecycle";
import { recordingId, recordingPath } from "./names";
import { downloads, tickMs, World } from "./test-world";

// A recording's life under every order of events: each row runs a user's actions in both
// windows, which poll at the same moments, and, after the k-th call any page makes completes,
// one more event (a reload, a close, a sign-out, a second FINISH...), for every k. At the end
// the owner has exactly one note (none when a step failed for good, and then an alert names the
// MP3), nobody else has one, and nothing is left waiting.

const noop = () => {};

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
}

type Popup = NonNullable<World["popup"]>["recordings"];

// The user's press in the pop-up; a pop-up that has gone is opened again from the dock first.
async function press(w: World, action: (popup: Popup) => Promise<unknown>, wait = false) {
  if (!w.popup) {
    w.openPopup();
    await w.runUntil(() => w.pendingCalls().length === 0, 5000);
  }
  const popup = w.popup!.recordings;
  if (wait) await w.act(() => action(popup));
  else w.start(() => action(popup));
}
const record = (w: World) =>
  press(
    w,
    (p) => {
      w.pressed ??= { userId: w.signedIn() };
      return p.record();
    },
    true,
  );
const finish = (w: World) => press(w, (p) => p.finish(noop));
const stop = (w: World) => press(w, (p) => p.stop());
// A press the event makes, only while the pop-up is open.
const pressOpen = (w: World, action: (popup: Popup) => Promise<unknown>) => {
  if (w.popup) w.start(() => action(w.popup!.recordings));
};
// RECORD, and two seconds of recording.
async function recordFor2s(w: World) {
  await record(w);
  await w.wait(2000);
}
const uploading = (w: World) => w.pendingCalls().some((call) => call.endsWith("transcribe"));
const pending = (w: World, call: string) => w.pendingCalls().includes(call);
// The lease the pop-up last stored for its recording.
const popupLease = (w: World) => {
  const key = [...w.storage.copies.popup.keys()].find((stored) => stored.startsWith("audio_to_process:"));
  return key ? (JSON.parse(w.storage.copies.popup.get(key)!) as { leaseUntil: number }).leaseUntil : w.now;
};
const hourMs = 3_600_000;

// Set up, then RECORD for two seconds and Stop (the pop-up processes it) or FINISH (the main
// window does).
const ended = (end: "Stop" | "FINISH", setup: (w: World) => void): Scenario => ({
  owner: "ann",
  uploads: 1,
  async script(w) {
    setup(w);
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
// A step of either pipeline that never answers once.
const hangs = (end: "Stop" | "FINISH", label: string) => ({
  [`${end}, ${label} never answers once`]: ended(end, (w) => w.answers.hangs.set(label, 1)),
});

const scenarios: Record<string, Scenario> = {
  "RECORD, FINISH": ended("FINISH", noop),
  "RECORD, Stop": ended("Stop", noop),
  "Stop, then FINISH while the pop-up uploads": {
    owner: "ann",
    uploads: 2,
    async script(w) {
      await recordFor2s(w);
      await stop(w);
      await w.runUntil(() => uploading(w), 5000);
      await finish(w);
    },
  },
  "Stop, FINISH hands it over, then the pop-up's upload is refused": {
    owner: "ann",
    uploads: 2,
    async script(w) {
      await recordFor2s(w);
      await stop(w);
      await w.runUntil(() => uploading(w), 5000);
      w.answers.refusedUploads = 1;
      w.answers.refusedFrom = "popup";
      await finish(w);
    },
  },
  "FINISH, the main window's look for the Downloads folder fails at first": {
    owner: "ann",
    uploads: 1,
    async script(w) {
      w.downloadFailures = 3;
      w.reloadMain();
      await recordFor2s(w);
      await finish(w);
    },
  },
  "FINISH, the recorder's stop fails": {
    owner: "ann",
    uploads: 1,
    async script(w) {
      await recordFor2s(w);
      w.stopFailures = 1;
      await finish(w);
    },
  },
  "a hand-over stored by the earlier version, for nobody": {
    owner: "ann",
    uploads: 1,
    async script(w) {
      const audioPath = recordingPath(downloads, new Date(w.now - 60_000));
      w.recorder.files.set(audioPath, "whole");
      w.recorded.push(audioPath);
      w.pressed = { userId: null };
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
      w.reloadMain();
      await w.wait(1000);
    },
  },
  "FINISH while signed out": {
    owner: "ann",
    uploads: 1,
    async script(w) {
      await record(w);
      w.signOut();
      await w.wait(2000);
      await finish(w);
    },
  },
  "Stop while signed out": {
    owner: "ann",
    uploads: 1,
    async script(w) {
      await record(w);
      w.signOut();
      await w.wait(2000);
      await stop(w);
    },
  },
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
  "Stop, an alert holds the pop-up until just before its lease ends": {
    owner: "ann",
    uploads: 2,
    async script(w) {
      await recordFor2s(w);
      await stop(w);
      await w.runUntil(() => uploading(w), 5000);
      w.holdPopup(popupLease(w) - w.now - tickMs);
    },
  },
  "Stop, the save commits and then answers an error": ended("Stop", (w) => (w.answers.failedAfterCommit = 1)),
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
      w.expired.add("ann");
      await recordFor2s(w);
      await finish(w);
      await w.wait(5000);
      w.expired.delete("ann");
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
      w.answers.unsavedSaves.push("Failed to create note: canceling statement due to statement timeout"),
    ),
    check: (w) => (w.made.includes("get_notes") ? ["the note was looked for"] : []),
  },
  "RECORD, the program ends, and the pop-up is opened at once as it starts again": cutOff(async (w) =>
    w.endProgram({ popupAtOnce: true }),
  ),
  "RECORD, the program ends, and the pop-up is opened 8 s after it starts again": cutOff(async (w) => {
    w.endProgram();
    await w.wait(8000);
    w.openPopup();
  }),
  "RECORD, the program ends, and RECORD again at once as it starts again, then FINISH": {
    owner: "ann",
    uploads: 2,
    recordings: 2,
    async script(w) {
      await recordFor2s(w);
      w.endProgram({ popupAtOnce: true });
      await recordFor2s(w);
      await finish(w);
    },
  },
  "Stop, the file is gone before it is read": {
    owner: "ann",
    fails: true,
    uploads: 0,
    async script(w) {
      w.loseFileAtStop = true;
      await recordFor2s(w);
      await stop(w);
    },
  },
};

type Event = (w: World, scenario: Scenario) => void;
const other = (owner: string) => (owner === "ann" ? "bob" : "ann");

const pageEvents: Record<string, Event> = {
  "the main window reloads": (w) => w.reloadMain(),
  "the pop-up reloads": (w) => w.reloadPopup(),
  "the window manager closes the pop-up": (w) => w.closePopup(),
  "the window manager asks the pop-up to close": (w) => w.requestPopupClose(),
  "a second FINISH": (w) => pressOpen(w, (p) => p.finish(noop)),
  "a second Stop": (w) => pressOpen(w, (p) => p.stop()),
  "an alert holds the pop-up past its lease": (w) => w.holdPopup(45_000),
  "an alert holds the pop-up until just past its lease": (w) => w.holdPopup(leaseMs + tickMs),
  "the clock is set forward an hour": (w) => w.jumpClock(hourMs),
  "the clock is set back an hour": (w) => w.jumpClock(-hourMs),
  "the windows' answers cross from then on": (w) => (w.lastFirst = true),
  "the pop-up's web process ends": (w) => w.crashPopup(),
  "the program ends and starts again": (w) => w.endProgram(),
  "the program ends and starts again with the pop-up opened at once": (w) => w.endProgram({ popupAtOnce: true }),
  "storage refuses the main window's next write": (w) => w.refuseNext.add("main"),
  "storage refuses the pop-up's next write": (w) => w.refuseNext.add("popup"),
};

// Sign-ins run with copies that meet at once: a pop-up whose copy lags behind a sign-in made
// right before RECORD credits the user it still sees.
const sessionEvents: Record<string, Event> = {
  "the owner signs out and another user signs in": (w, { owner }) => {
    w.signOut();
    w.signIn(other(owner));
  },
  "the owner signs in again": (w, { owner }) => {
    w.signOut();
    w.signIn(owner);
  },
};

async function live(scenario: Scenario, lagMs: number, inject?: { at: number; event: Event }) {
  const w = new World(lagMs);
  w.openMain();
  const signedIn = scenario.signedIn === undefined ? "ann" : scenario.signedIn;
  if (signedIn) w.signIn(signedIn);
  w.openPopup();
  if (inject) w.onStep.set(inject.at, () => inject.event(w, scenario));
  await w.wait(1000);
  await scenario.script(w);
  // What still waits is processed once the owner is signed in (again, if the event signed the
  // owner out while it was processed).
  for (let round = 0; round < 3 && !w.quiet(); round++) {
    await w.runUntil(w.quiet, 120_000);
    const owner = w.owner() ?? scenario.owner;
    if (w.signedIn() === owner) continue;
    w.signOut();
    w.signIn(owner);
  }
  await w.runUntil(w.quiet);
  // A failure's alert waits for the owner.
  const owner = w.owner() ?? scenario.owner;
  if (w.signedIn() !== owner) {
    w.signOut();
    w.signIn(owner);
  }
  await w.wait(2000);
  return w;
}

// `pagesKept`: no page was reloaded or closed, so nothing had to be uploaded again.
function faults(w: World, scenario: Scenario, { undisturbed = false, pagesKept = false } = {}): string[] {
  const found: string[] = [];
  const owner = w.owner();
  if (undisturbed && owner !== scenario.owner) found.push(`owned by ${owner}, wanted ${scenario.owner}`);
  const uploadsFault = undisturbed ? w.uploads !== scenario.uploads : pagesKept && w.uploads > scenario.uploads;
  if (uploadsFault) found.push(`${w.uploads} uploads, wanted ${scenario.uploads}`);
  const wanted = scenario.fails ? 0 : w.recorded.length;
  found.push(...w.ownerFaults(owner, wanted));
  if ([...w.notes.values()].flat().some((note) => note.content?.includes("(partial)"))) {
    found.push("a note was made of a file still being recorded");
  }
  // A failed recording is told once; one whose file the recorder never began (the program ended
  // during its start) may be told once too.
  const files = new Set(w.recorded.map(recordingId));
  const named = (file: string) => w.alerts.filter((alert) => alert.text.includes(file)).length;
  for (const file of files) {
    if (named(file) !== (scenario.fails ? 1 : 0)) found.push(`alerts naming ${file}: ${JSON.stringify(w.alerts)}`);
  }
  for (const { text } of w.alerts) {
    const file = /mixed-audio-[\dTZ-]+\.mp3/.exec(text)?.[0];
    if (!file || (!files.has(file) && named(file) > 1)) found.push(`alert: ${text}`);
  }
  if (undisturbed) found.push(...(scenario.check?.(w) ?? []));
  for (const alert of w.alerts) if (alert.signedIn !== owner) found.push(`an alert shown to ${alert.signedIn}`);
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

    const undisturbed = part === 0 ? Object.entries(scenarios) : [];
    test.each(undisturbed)("%s, undisturbed", async (_, scenario) => {
      expect(faults(await live(scenario, lagMs), scenario, { undisturbed: true })).toEqual([]);
    });

    const events = { ...pageEvents, ...(lagMs === 0 && sessionEvents) };
    const rows = Object.entries(scenarios).flatMap(([name, scenario]) =>
      Object.entries(events)
        .filter(([eventName], i) => i % parts === part && !(scenario.recordings && eventName in sessionEvents))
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
