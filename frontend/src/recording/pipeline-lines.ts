import type { Job } from "./lifecycle";

// The console lines of the two pipelines where their wording differs.
export interface PipelineLines {
  start(job: Job): void;
  read(audioPath: string): void;
  readDone(base64: string): void;
  file(file: File): void;
  transcribed(transcript: string): void;
  noteSaved(): void;
}

export const popupLines: PipelineLines = {
  start(job) {
    console.log("🎙️ Starting audio processing workflow...");
    console.log("📁 Audio path:", job.audioPath);
  },
  read(audioPath) {
    console.log("📖 Step 1: Reading audio file...");
    console.log("📁 Audio path:", audioPath);
  },
  readDone(base64) {
    console.log("✅ Audio file read successfully");
    console.log("📊 Base64 data length:", base64.length);
  },
  file: (file) => console.log("✅ Audio file created:", file.name, file.size, file.type),
  transcribed: (transcript) => console.log("✅ Transcription completed:", `${transcript.slice(0, 100)}...`),
  noteSaved: () => console.log("✅ Note created successfully"),
};

export const mainLines: PipelineLines = {
  start(job) {
    console.log("🎙️ Starting audio processing in main window...");
    console.log("📁 Audio path:", job.audioPath);
    console.log("📝 Note title:", job.noteTitle);
  },
  read: () => console.log("📖 Step 1: Reading audio file..."),
  readDone: (base64) => console.log("✅ Audio file read, size:", base64.length),
  file: (file) => console.log("✅ Audio file created:", file.size, "bytes"),
  transcribed: (transcript) => console.log("✅ Transcription completed, length:", transcript.length),
  noteSaved: () => console.log("✅ Note created successfully in database"),
};
