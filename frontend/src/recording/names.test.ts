import { describe, expect, test } from "vitest";
import { isRecordingPath, noteTitle, recordingFileName, recordingPath } from "./names";

describe("recording names", () => {
  test("the file is named by the UTC start time with dashes for colons and dots", () => {
    const at = new Date(Date.UTC(2026, 0, 5, 7, 8, 9, 45));
    expect(recordingFileName(at)).toBe("mixed-audio-2026-01-05T07-08-09-045Z.mp3");
    expect(recordingPath("/home/ann/Downloads", at)).toBe(
      "/home/ann/Downloads/mixed-audio-2026-01-05T07-08-09-045Z.mp3",
    );
  });

  test.each([
    ["00:05:09 stays on a 24-hour clock", [2026, 0, 5, 0, 5, 9], "Note - 00:05:09"],
    ["afternoon", [2026, 0, 5, 14, 5, 9], "Note - 14:05:09"],
    ["last second of the day", [2026, 0, 5, 23, 59, 59], "Note - 23:59:59"],
  ])("note title: %s", (_, [y, mo, d, h, mi, s], expected) => {
    expect(noteTitle(new Date(y, mo, d, h, mi, s))).toBe(expected);
  });

  const downloads = "/home/ann/Downloads";
  const file = "mixed-audio-2026-01-05T07-08-09-045Z.mp3";
  test.each([
    [`${downloads}/${file}`, downloads, true],
    [`${downloads}/${file}`, `${downloads}/`, true],
    [`${downloads}/sub/${file}`, downloads, false],
    [`${downloads}/../${file}`, downloads, false],
    [`/home/ann/Downloads-x/${file}`, downloads, false],
    [`${downloads}/mixed-audio-2026-01-05T07-08-09-045Z.mp3.sh`, downloads, false],
    [`${downloads}/secret.txt`, downloads, false],
    [`/etc/${file}`, downloads, false],
    [`/${file}`, "", false],
  ])("path %s in %s is a recording path: %s", (path, folder, expected) => {
    expect(isRecordingPath(path, folder)).toBe(expected);
  });
});
