// Names of a recording: its MP3 file in the Downloads folder and the title of its note.

const recordingFilePattern = /^mixed-audio-\d{4}-\d{2}-\d{2}T\d{2}-\d{2}-\d{2}-\d{3}Z\.mp3$/;

// mixed-audio-YYYY-MM-DDTHH-MM-SS-mmmZ.mp3, in UTC.
export function recordingFileName(at: Date): string {
  return `mixed-audio-${at.toISOString().replace(/[:.]/g, "-")}.mp3`;
}

// A recording's id in storage: its file name, unique per recording.
export const recordingId = (audioPath: string): string => audioPath.slice(audioPath.lastIndexOf("/") + 1);

export function recordingPath(downloadDir: string, at: Date): string {
  return `${downloadDir}/${recordingFileName(at)}`;
}

// A path that came through browser storage is used only when it names a recording file
// directly inside the Downloads folder.
export function isRecordingPath(path: string, downloadDir: string): boolean {
  const folder = downloadDir.replace(/\/+$/, "");
  if (folder === "" || !path.startsWith(`${folder}/`)) return false;
  return recordingFilePattern.test(path.slice(folder.length + 1));
}

const titleTime = new Intl.DateTimeFormat("en-US", {
  hourCycle: "h23",
  hour: "2-digit",
  minute: "2-digit",
  second: "2-digit",
});

// "Note - HH:MM:SS" in local time on a 24-hour clock.
export function noteTitle(at: Date): string {
  return `Note - ${titleTime.format(at)}`;
}
