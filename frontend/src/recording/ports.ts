import popupWindow from "../recording-popup-window.json";
import type { RecordingService } from "../services/recording.service";
import { shellService } from "../services/shell.service";
import { storage } from "../services/storage";
import type { MainWindowPorts } from "./main-window-recordings";
import { PageRecorder } from "./page-recorder";
import type { PipelinePorts } from "./pipeline";
import { StepTimeout, withinLimit } from "./pipeline-steps";
import type { PopupPorts } from "./popup-recordings";

// The recording drivers' ports onto the page's clients and the native side. The clients load
// when first needed, so that the pop-up's start carries no notes or agent client.
const agentClient = async () => (await import("../services/agent.service")).agentService;
const notesClient = async () => (await import("../services/note.service")).noteService;
const recorderClient = async () => (await import("../services/recording.service")).recordingService;

async function pipelinePorts(client: RecordingService): Promise<PipelinePorts> {
  // A page being left cancels its requests before it goes; they then fail.
  let leaving = false;
  addEventListener("pagehide", () => (leaving = true));
  const { authService } = await import("../services/auth.service");
  return {
    store: storage,
    now: Date.now,
    monotonic: () => performance.now(),
    limit: (work, limitMs) => withinLimit(work, limitMs, () => new StepTimeout(`No answer within ${limitMs / 1000} s`)),
    session: () => ({ userId: authService.signedInUser()?.id ?? null, token: authService.getToken() }),
    readAudio: (path) => client.readAudioFile(path),
    recordingPath: () => client.recordingPath(),
    stopRecorder: (path) => client.stopFile(path),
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

export async function mainWindowPorts(): Promise<MainWindowPorts> {
  return {
    ...(await pipelinePorts(await recorderClient())),
    downloadDir: shellService.downloadDir,
    popupPage: () => shellService.pageState(popupWindow.label),
  };
}

// The pop-up's ports, with the recorder of its page.
export async function popupPorts(closeWindow: () => void): Promise<PopupPorts> {
  const client = await recorderClient();
  const recorder = new PageRecorder({ client, downloadDir: shellService.downloadDir, store: storage, now: Date.now });
  return {
    ...(await pipelinePorts(client)),
    startRecording: (owner) => recorder.startRecording(owner),
    stopRecording: (handedOver) => recorder.stopRecording(handedOver),
    runningRecording: () => recorder.runningRecording(),
    setRecordingOwner: (userId) => recorder.setOwner(userId),
    pauseRecording: (at) => recorder.pauseRecording(at),
    resumeRecording: (at) => recorder.resumeRecording(at),
    notifyRecordingStarted: (noteTitle) => client.notifyRecordingStarted(noteTitle),
    notifyNoteCreated: (noteTitle) => client.notifyNoteCreated(noteTitle),
    closeWindow,
  };
}
