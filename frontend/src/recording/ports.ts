import popupWindow from "../recording-popup-window.json";
import { shellService } from "../services/shell.service";
import { storage } from "../services/storage";
import type { MainWindowPorts } from "./main-window-recordings";
import type { PipelinePorts } from "./pipeline";
import { StepTimeout, withinLimit } from "./pipeline-steps";
import type { PopupPorts } from "./popup-recordings";
import type { RecordingService } from "../services/recording.service";

// The recording drivers' ports onto the page's clients and the native side. The clients load
// when first needed, so that the pop-up's start carries no notes or agent client.
const agentClient = async () => (await import("../services/agent.service")).agentService;
const notesClient = async () => (await import("../services/note.service")).noteService;

async function pipelinePorts(): Promise<PipelinePorts> {
  // A page being left cancels its requests before it goes; they then fail.
  let leaving = false;
  addEventListener("pagehide", () => (leaving = true));
  const [{ authService }, { recordingService }] = await Promise.all([
    import("../services/auth.service"),
    import("../services/recording.service"),
  ]);
  return {
    store: storage,
    now: Date.now,
    monotonic: () => performance.now(),
    limit: (work, limitMs) => withinLimit(work, limitMs, () => new StepTimeout(`No answer within ${limitMs / 1000} s`)),
    session: () => ({ userId: authService.signedInUser()?.id ?? null, token: authService.getToken() }),
    ...recorderPorts(recordingService),
    transcribe: async (file) => withinLimit((await agentClient()).transcribeAndEnhance(file, "voice recording")),
    currentUser: (token) => authService.getCurrentUser(token),
    createNote: async (userId, request) => (await notesClient()).createNote(userId, request),
    notesOf: async (userId) => (await notesClient()).getNotes(userId),
    insertDocument: async (userId, text, metadata) => (await agentClient()).insertDocument(userId, text, metadata),
    alert: (text) => window.alert(text),
    sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
    leaving: () => leaving,
  };
}

// The ports that go through the page's recording client.
export function recorderPorts(service: RecordingService) {
  return {
    readAudio: (path: string) => service.readAudioFile(path),
    isRecording: () => service.isRecording(),
    stopRecorder: () => service.stopRecorder(),
  } satisfies Partial<PipelinePorts>;
}

export function popupRecorderPorts(service: RecordingService) {
  return {
    ...recorderPorts(service),
    startRecording: (owner) => service.startRecording(owner),
    stopRecording: (handedOver) => service.stopRecording(handedOver),
    runningRecording: () => service.runningRecording(),
    setRecordingOwner: (userId) => service.setOwner(userId),
    notifyRecordingStarted: (noteTitle) => service.notifyRecordingStarted(noteTitle),
    notifyNoteCreated: (noteTitle) => service.notifyNoteCreated(noteTitle),
  } satisfies Partial<PopupPorts>;
}

export async function mainWindowPorts(): Promise<MainWindowPorts> {
  return {
    ...(await pipelinePorts()),
    downloadDir: shellService.downloadDir,
    popupPage: () => shellService.pageState(popupWindow.label),
  };
}

export async function popupPorts(closeWindow: () => void): Promise<PopupPorts> {
  const { recordingService } = await import("../services/recording.service");
  return {
    ...(await pipelinePorts()),
    ...popupRecorderPorts(recordingService),
    closeWindow,
  };
}
