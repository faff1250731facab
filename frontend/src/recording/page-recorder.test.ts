import { beforeEach, describe, expect, test, vi } from "vitest";
import { RecordingService } from "../services/recording.service";
import { type KeyValueStore, storageKeys } from "../services/storage";
import { PageRecorder } from "./page-recorder";

const downloads = "/home/ann/Downloads";
const cutOffPath = `${downloads}/mixed-audio-2026-01-05T07-08-09-045Z.mp3`;
let answers: Record<string, (args?: Record<string, unknown>) => Promise<unknown>>;
let calls: { command: string; args?: Record<string, unknown> }[];
let stored: Map<string, string>;
let refuseWrites: boolean;
let recorder: PageRecorder;

const store: KeyValueStore = {
  read: (key) => stored.get(key) ?? null,
  write: (key, text) => {
    if (refuseWrites) throw new DOMException("full", "QuotaExceededError");
    stored.set(key, text);
  },
  remove: (key) => void stored.delete(key),
  keys: () => [...stored.keys()],
};

beforeEach(() => {
  stored = new Map();
  refuseWrites = false;
  calls = [];
  answers = {
    start_desktop_recording: async () => "Desktop recording started",
    stop_desktop_recording: async () => "Recording stopped successfully",
    pause_desktop_recording: async () => "Recording paused",
    resume_desktop_recording: async () => "Recording resumed",
    get_recording_path: async () => null,
  };
  const invoke = async <T>(command: string, args?: Record<string, unknown>) => {
    calls.push({ command, args });
    return (await answers[command](args)) as T;
  };
  const client = new RecordingService(invoke);
  recorder = new PageRecorder({ client, downloadDir: async () => downloads, store, now: () => 1_767_600_000_000 });
  for (const level of ["log", "warn", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
});

const record = () => JSON.parse(stored.get(storageKeys.recordingInProgress) ?? "null");

describe("the pop-up's recorder", () => {
  test("starts into a recording file in Downloads and stops that file, and no other", async () => {
    const path = await recorder.startRecording();
    expect(path).toMatch(/^\/home\/ann\/Downloads\/mixed-audio-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d-\d{3}Z\.mp3$/);
    expect(calls.at(-1)).toEqual({ command: "start_desktop_recording", args: { outputPath: path } });
    expect(record().outputPath).toBe(path);
    await expect(recorder.stopRecording()).resolves.toBe(path);
    expect(calls.at(-1)).toEqual({ command: "stop_desktop_recording", args: { outputPath: path } });
    expect(record()).toBeNull();
    await expect(recorder.stopRecording()).rejects.toThrow("Failed to stop recording: Error: No recording path found");
    expect(calls.at(-1)!.command).toBe("stop_desktop_recording");
    expect(calls.filter((call) => call.command === "stop_desktop_recording")).toHaveLength(1);
  });

  test("a stop the recorder refuses because another file records counts as stopped", async () => {
    const path = await recorder.startRecording();
    answers.stop_desktop_recording = () => Promise.reject("Failed to stop recording: another file is being recorded");
    await expect(recorder.stopRecording()).resolves.toBe(path);
    expect(record()).toBeNull();
  });

  test("a refused start keeps the earlier path; a failed stop keeps it for the next Stop", async () => {
    const path = await recorder.startRecording();
    answers.start_desktop_recording = () => Promise.reject("Failed to start recording: busy (0x80070057)");
    await expect(recorder.startRecording()).rejects.toThrow(
      "Failed to start recording: Failed to start recording: busy (0x80070057)",
    );
    expect(record().outputPath).toBe(path);
    answers.stop_desktop_recording = () => Promise.reject("poisoned lock: another task failed inside");
    await expect(recorder.stopRecording()).rejects.toThrow(
      "Failed to stop recording: poisoned lock: another task failed inside",
    );
    answers.stop_desktop_recording = async () => "Recording stopped successfully";
    await expect(recorder.stopRecording()).resolves.toBe(path);
  });

  test("pause and resume name the file and keep the paused time with the stored recording", async () => {
    const path = await recorder.startRecording();
    const startedAt = record().startedAt;
    await recorder.pauseRecording(startedAt + 1000);
    expect(calls.at(-1)).toEqual({ command: "pause_desktop_recording", args: { outputPath: path } });
    expect(record()).toMatchObject({ pausedAt: startedAt + 1000, pausedTotal: 0 });
    await recorder.resumeRecording(startedAt + 4000);
    expect(record()).toMatchObject({ pausedAt: null, pausedTotal: 3000 });
    answers.pause_desktop_recording = () => Promise.reject("Failed to pause recording: another file is being recorded");
    await expect(recorder.pauseRecording()).rejects.toThrow(/^Failed to pause recording: another file is being recorded$/);
    expect(record()).toMatchObject({ pausedAt: null });
  });

  test.each([
    ["the record names the recorder's file", cutOffPath, cutOffPath, { outputPath: cutOffPath, startedAt: 1000 }],
    ["the record names another file", `${downloads}/mixed-audio-2026-01-05T07-00-00-000Z.mp3`, cutOffPath, { outputPath: cutOffPath, userId: null }],
    ["the recorder's file is outside the rule", cutOffPath, "/etc/passwd", { outputPath: null }],
  ])("a page started afresh takes up the recorder's recording when %s", async (_, storedPath, recording, expected) => {
    stored.set(storageKeys.recordingInProgress, JSON.stringify({ outputPath: storedPath, startedAt: 1000, pausedAt: null, pausedTotal: 0 }));
    answers.get_recording_path = async () => recording;
    await expect(recorder.runningRecording()).resolves.toMatchObject(expected);
    expect(recorder.currentRecordingPath).toBe(recording);
  });

  test("an idle recorder means no running recording; the record stays for the main window", async () => {
    const cutOff = { outputPath: cutOffPath, startedAt: 1000, pausedAt: null, pausedTotal: 0 };
    stored.set(storageKeys.recordingInProgress, JSON.stringify(cutOff));
    await expect(recorder.runningRecording()).resolves.toBeNull();
    expect(record()).toEqual(cutOff);
  });

  test("a start whose record storage refuses records nothing", async () => {
    refuseWrites = true;
    await expect(recorder.startRecording()).rejects.toThrow(
      "Failed to start recording: Storage refused to keep the recording, so nothing is recorded",
    );
    expect(calls.map((call) => call.command)).not.toContain("start_desktop_recording");
  });

  test("a start over the record of a recording that was cut off hands that one over", async () => {
    const cutOff = { outputPath: cutOffPath, startedAt: 1000, pausedAt: null, pausedTotal: 0, userId: "ann" };
    stored.set(storageKeys.recordingInProgress, JSON.stringify(cutOff));
    const path = await recorder.startRecording("ann");
    expect(record().outputPath).toBe(path);
    const handover = JSON.parse(stored.get("audio_to_process:mixed-audio-2026-01-05T07-08-09-045Z.mp3")!);
    expect(handover).toMatchObject({ audioPath: cutOffPath, userId: "ann", holder: "main", stopped: true });
  });
});
