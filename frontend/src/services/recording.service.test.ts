// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { recordingService } from "./recording.service";
import { storageKeys } from "./storage";
import { installFakeBridge, removeFakeBridge } from "./test-bridge";

const downloads = "/home/ann/Downloads";
let answers: Record<string, () => Promise<unknown>>;
let calls: ReturnType<typeof installFakeBridge>["calls"];

beforeEach(() => {
  localStorage.clear();
  recordingService.currentRecordingPath = null;
  answers = {
    "plugin:path.resolve_directory": async () => downloads,
    start_desktop_recording: async () => "Desktop recording started",
    stop_desktop_recording: async () => "Recording stopped successfully",
    pause_desktop_recording: async () => "Recording paused",
    resume_desktop_recording: async () => "Recording resumed",
    is_recording: async () => true,
  };
  ({ calls } = installFakeBridge((command) => answers[command]()));
  for (const level of ["log", "warn", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
});

afterEach(() => {
  removeFakeBridge();
  vi.restoreAllMocks();
});

const commands = () => calls.map((call) => call.command);
const stored = () => JSON.parse(localStorage.getItem(storageKeys.recordingInProgress) ?? "null");

describe("RecordingService", () => {
  test("starts into a recording file in Downloads and stops with that path", async () => {
    const path = await recordingService.startRecording();
    expect(path).toMatch(/^\/home\/ann\/Downloads\/mixed-audio-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d-\d{3}Z\.mp3$/);
    expect(calls.at(-1)).toEqual({ command: "start_desktop_recording", args: { outputPath: path } });
    expect(stored().outputPath).toBe(path);
    await expect(recordingService.stopRecording()).resolves.toBe(path);
    expect(stored()).toBeNull();
    await expect(recordingService.stopRecording()).rejects.toThrow(
      "Failed to stop recording: Error: No recording path found",
    );
  });

  test("a refused start keeps the earlier path; a failed stop keeps it for the next Stop", async () => {
    const path = await recordingService.startRecording();
    answers.start_desktop_recording = () => Promise.reject("Failed to start recording: busy (0x80070057)");
    await expect(recordingService.startRecording()).rejects.toThrow(
      "Failed to start recording: Failed to start recording: busy (0x80070057)",
    );
    answers.stop_desktop_recording = () => Promise.reject("poisoned lock: another task failed inside");
    await expect(recordingService.stopRecording()).rejects.toThrow(
      "Failed to stop recording: poisoned lock: another task failed inside",
    );
    answers.stop_desktop_recording = async () => "Recording stopped successfully";
    await expect(recordingService.stopRecording()).resolves.toBe(path);
  });

  test("pause and resume keep the paused time with the stored recording", async () => {
    await recordingService.startRecording();
    const startedAt = stored().startedAt;
    await recordingService.pauseRecording(startedAt + 1000);
    expect(stored()).toMatchObject({ pausedAt: startedAt + 1000, pausedTotal: 0 });
    await recordingService.resumeRecording(startedAt + 4000);
    expect(stored()).toMatchObject({ pausedAt: null, pausedTotal: 3000 });
    answers.pause_desktop_recording = () => Promise.reject("Failed to pause recording: no recording");
    await expect(recordingService.pauseRecording()).rejects.toThrow(/^Failed to pause recording: no recording$/);
    expect(stored()).toMatchObject({ pausedAt: null });
  });

  test.each([
    ["a recording file in Downloads", `${downloads}/mixed-audio-2026-01-05T07-08-09-045Z.mp3`, true],
    ["a path outside the rule", "/etc/passwd", false],
  ])("a page started afresh takes up a running recording with %s", async (_, outputPath, known) => {
    localStorage.setItem(
      storageKeys.recordingInProgress,
      JSON.stringify({ outputPath, startedAt: 1000, pausedAt: null, pausedTotal: 0 }),
    );
    const running = await recordingService.runningRecording();
    expect(running?.outputPath).toBe(known ? outputPath : null);
    expect(recordingService.currentRecordingPath).toBe(known ? outputPath : null);
  });

  test("an idle recorder means no running recording; the record stays for the main window", async () => {
    const outputPath = `${downloads}/mixed-audio-2026-01-05T07-08-09-045Z.mp3`;
    const record = { outputPath, startedAt: 1000, pausedAt: null, pausedTotal: 0 };
    localStorage.setItem(storageKeys.recordingInProgress, JSON.stringify(record));
    answers.is_recording = async () => false;
    await expect(recordingService.runningRecording()).resolves.toBeNull();
    expect(stored()).toEqual(record);
  });

  test("a start whose record storage refuses records nothing", async () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    await expect(recordingService.startRecording()).rejects.toThrow(
      "Failed to start recording: Storage refused to keep the recording, so nothing is recorded",
    );
    expect(commands()).not.toContain("start_desktop_recording");
  });

  test("a start over the record of a recording that was cut off hands that one over", async () => {
    const outputPath = `${downloads}/mixed-audio-2026-01-05T07-08-09-045Z.mp3`;
    const cutOff = { outputPath, startedAt: 1000, pausedAt: null, pausedTotal: 0, userId: "ann" };
    localStorage.setItem(storageKeys.recordingInProgress, JSON.stringify(cutOff));
    const path = await recordingService.startRecording("ann");
    expect(stored().outputPath).toBe(path);
    const handover = JSON.parse(localStorage.getItem("audio_to_process:mixed-audio-2026-01-05T07-08-09-045Z.mp3")!);
    expect(handover).toMatchObject({ audioPath: cutOff.outputPath, userId: "ann", holder: "main", stopped: true });
  });
});
