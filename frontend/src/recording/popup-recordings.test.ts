// @vitest-environment jsdom
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import type { InvokeArgs } from "../services/bridge";
import { storageKeys } from "../services/storage";
import { installFakeBridge, removeFakeBridge } from "../services/test-bridge";
import { PopupRecordings } from "./popup-recordings";
import { popupPorts } from "./ports";

// The pop-up's recordings over the real clients: the bridge and the agent service are fakes.

const downloads = "/home/ann/Downloads";
// The clients load on first use, which takes a while on a busy machine.
const waitLimit = { timeout: 10_000 };
const user = { id: "user_ann" };
let answers: Record<string, (args?: InvokeArgs) => Promise<unknown>>;
let calls: ReturnType<typeof installFakeBridge>["calls"];
let uploads: number;
let releaseUpload: () => void;
let alerts: string[];
let closed: number;
let popup: PopupRecordings;

beforeEach(async () => {
  localStorage.clear();
  localStorage.setItem(storageKeys.authToken, "token-s3cr3t");
  localStorage.setItem(storageKeys.user, JSON.stringify(user));
  answers = {
    "plugin:path.resolve_directory": async () => downloads,
    start_desktop_recording: async () => "Desktop recording started",
    stop_desktop_recording: async () => "Recording stopped successfully",
    get_recording_path: async () => null,
    read_audio_file: async () => btoa("ID3 fake mp3 bytes"),
    get_current_user: async () => user,
    create_note: async () => ({ id: 1 }),
    notify_note_created: async () => null,
    notify_recording_started: async () => null,
  };
  ({ calls } = installFakeBridge((command, args) => answers[command](args), "recording-popup", {
    agentBaseUrl: "http://127.0.0.1:9",
    agentApiKey: "key-s3cr3t",
    githubApiBaseUrl: "",
  }));
  uploads = 0;
  const uploaded = new Promise<void>((resolve) => (releaseUpload = resolve));
  vi.stubGlobal("fetch", async (url: string) => {
    if (url.endsWith("/transcribe-enhance")) {
      uploads++;
      await uploaded;
      return new Response(JSON.stringify({ enhanced_text: "Hello there" }), { status: 200 });
    }
    return new Response("{}", { status: 200 });
  });
  alerts = [];
  vi.stubGlobal("alert", (text: string) => alerts.push(text));
  for (const level of ["log", "warn", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
  closed = 0;
  popup = new PopupRecordings(await popupPorts(() => closed++));
});

afterEach(() => {
  removeFakeBridge();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const commands = () => calls.map((call) => call.command);
const handovers = () => Object.keys(localStorage).filter((key) => key.startsWith("audio_to_process:"));

async function recordAndStop() {
  const path = await popup.record();
  expect(JSON.parse(localStorage.getItem(storageKeys.recordingInProgress)!)).toMatchObject({ outputPath: path, userId: "user_ann" });
  await popup.stop();
  return path;
}

test("Stop: the pop-up turns the recording into its owner's note and announces its completion", async () => {
  await recordAndStop();
  releaseUpload();
  await vi.waitFor(() => expect(commands()).toContain("notify_note_created"), waitLimit);
  expect(commands().slice(commands().indexOf("stop_desktop_recording"))).toEqual([
    "stop_desktop_recording",
    "get_current_user",
    "read_audio_file",
    "create_note",
    "notify_note_created",
  ]);
  expect(calls.find((call) => call.command === "create_note")!.args).toMatchObject({
    token: "token-s3cr3t",
    userId: "user_ann",
    request: { content: "Hello there", tags: ["voice-recording", "transcription"], color: "#E0F2FE", is_favorite: false },
  });
  expect(JSON.parse(localStorage.getItem(storageKeys.noteCreated)!)).toMatchObject({ noteTitle: expect.stringMatching(/^Note - /) });
  expect(handovers()).toEqual([]);
  expect(alerts).toEqual([]);
});

test("an expired session makes the recording wait, before the upload is spent, for the main window", async () => {
  answers.get_current_user = () => Promise.reject("JWT error: ExpiredSignature");
  const path = await recordAndStop();
  await vi.waitFor(() => expect(commands()).toContain("get_current_user"), waitLimit);
  await vi.waitFor(() => expect(handovers()).toHaveLength(1), waitLimit);
  await vi.waitFor(() => expect(JSON.parse(localStorage.getItem(handovers()[0])!)).toMatchObject({ holder: "main" }), waitLimit);
  expect(uploads).toBe(0);
  expect(alerts).toEqual([]);
  expect(localStorage.getItem(storageKeys.noteCreated)).toBeNull();
  expect(JSON.parse(localStorage.getItem(handovers()[0])!)).toMatchObject({ audioPath: path, userId: "user_ann", stopped: true });
});

test("a recording handed to the main window while it uploads is not saved here, and FINISH closes the window", async () => {
  const path = await recordAndStop();
  await vi.waitFor(() => expect(uploads).toBe(1), waitLimit);
  await popup.finish(() => {});
  expect(closed).toBe(1);
  releaseUpload();
  await vi.waitFor(() => expect(console.log).toHaveBeenCalledWith("✅ Transcription completed:", "Hello there..."), waitLimit);
  expect(commands()).not.toContain("create_note");
  expect(localStorage.getItem(storageKeys.noteCreated)).toBeNull();
  expect(alerts).toEqual([]);
  const [key] = handovers();
  expect(JSON.parse(localStorage.getItem(key)!)).toMatchObject({ audioPath: path, userId: "user_ann", holder: "main", stopped: true });
  expect(localStorage.getItem(`recording_started:${key.slice("audio_to_process:".length)}`)).not.toBeNull();
});
