// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { RecordingService } from "./recording.service";
import { storageKeys } from "./storage";
import { installFakeBridge, removeFakeBridge } from "./test-bridge";

const downloads = "/home/ann/Downloads";
let answers: Record<string, () => Promise<unknown>>;
let calls: ReturnType<typeof installFakeBridge>["calls"];

beforeEach(() => {
  localStorage.clear();
  RecordingService.currentRecordingPath = null;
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

const stored = () => JSON.parse(localStorage.getItem(storageKeys.recordingInProgress) ?? "null");

describe("RecordingService", () => {
  test("starts into a recording file in Downloads and stops with that path", async () => {
    const path = await RecordingService.startRecording();
    expect(path).toMatch(/^\/home\/ann\/Downloads\/mixed-audio-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d-\d{3}Z\.mp3$/);
    expect(calls.at(-1)).toEqual({ command: "start_desktop_recording", args: { outputPath: path } });
    expect(stored().outputPath).toBe(path);
    await expect(RecordingService.stopRecording()).resolves.toBe(path);
    expect(stored()).toBeNull();
    await expect(RecordingService.stopRecording()).rejects.toThrow(
      "Failed to stop recording: Error: No recording path found",
    );
  });

  test("a refused start keeps the earlier path; a failed stop keeps it for the next Stop", async () => {
    const path = await RecordingService.startRecording();
    answers.start_desktop_recording = () => Promise.reject("Failed to start recording: busy (0x80070057)");
    await expect(RecordingService.startRecording()).rejects.toThrow(
      "Failed to start recording: Failed to start recording: busy (0x80070057)",
    );
    answers.stop_desktop_recording = () => Promise.reject("poisoned lock: another task failed inside");
    await expect(RecordingService.stopRecording()).rejects.toThrow(
      "Failed to stop recording: poisoned lock: another task failed inside",
    );
    answers.stop_desktop_recording = async () => "Recording stopped successfully";
    await expect(RecordingService.stopRecording()).resolves.toBe(path);
  });

  test("pause and resume keep the paused time with the stored recording", async () => {
    await RecordingService.startRecording();
    const startedAt = stored().startedAt;
    await RecordingService.pauseRecording(startedAt + 1000);
    expect(stored()).toMatchObject({ pausedAt: startedAt + 1000, pausedTotal: 0 });
    await RecordingService.resumeRecording(startedAt + 4000);
    expect(stored()).toMatchObject({ pausedAt: null, pausedTotal: 3000 });
    answers.pause_desktop_recording = () => Promise.reject("Failed to pause recording: no recording");
    await expect(RecordingService.pauseRecording()).rejects.toThrow(/^Failed to pause recording: no recording$/);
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
    const running = await RecordingService.runningRecording();
    expect(running?.outputPath).toBe(known ? outputPath : null);
    expect(RecordingService.currentRecordingPath).toBe(known ? outputPath : null);
  });

  test("an idle recorder means no running recording, and a stale record is dropped", async () => {
    localStorage.setItem(storageKeys.recordingInProgress, "{}");
    answers.is_recording = async () => false;
    await expect(RecordingService.runningRecording()).resolves.toBeNull();
    expect(stored()).toBeNull();
  });
});
