// @vitest-environment jsdom
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import type { InvokeArgs } from "../services/bridge";
import { storageKeys } from "../services/storage";
import { installFakeBridge, removeFakeBridge } from "../services/test-bridge";
import { newPipelineTicket } from "./pipeline-ticket";
import { runPopupPipeline } from "./runPopupPipeline";

const path = "/home/ann/Downloads/mixed-audio-2026-01-05T07-08-09-045Z.mp3";
const user = { id: "user_ann" };
let answers: Record<string, (args?: InvokeArgs) => Promise<unknown>>;
let calls: ReturnType<typeof installFakeBridge>["calls"];
let uploads: number;
let releaseUpload: () => void;
let alerts: string[];

beforeEach(() => {
  localStorage.clear();
  localStorage.setItem(storageKeys.authToken, "token-s3cr3t");
  localStorage.setItem(storageKeys.user, JSON.stringify(user));
  answers = {
    read_audio_file: async () => btoa("ID3 fake mp3 bytes"),
    get_current_user: async () => user,
    create_note: async () => ({ id: 1 }),
    notify_note_created: async () => null,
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
});

afterEach(() => {
  removeFakeBridge();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const commands = () => calls.map((call) => call.command);

test("a finished recording becomes a note and announces its completion", async () => {
  const ticket = newPipelineTicket(path);
  const run = runPopupPipeline(path, ticket);
  releaseUpload();
  await run;
  expect(commands()).toEqual(["read_audio_file", "get_current_user", "create_note", "notify_note_created"]);
  expect(calls[2].args).toMatchObject({
    userId: "user_ann",
    request: { title: ticket.title, content: "Hello there", tags: ["voice-recording", "transcription"], color: "#E0F2FE" },
  });
  expect(JSON.parse(localStorage.getItem(storageKeys.noteCreated)!)).toMatchObject({ noteTitle: ticket.title });
  expect(alerts).toEqual([]);
});

test("an expired session fails before the upload is spent", async () => {
  answers.get_current_user = () => Promise.reject("JWT error: ExpiredSignature");
  await runPopupPipeline(path);
  expect(uploads).toBe(0);
  expect(alerts).toEqual(["Recording processing failed:\nJWT error: ExpiredSignature\n\nCheck console for details."]);
  expect(JSON.parse(localStorage.getItem(storageKeys.noteCreated)!)).toMatchObject({ error: true });
});

test("a recording handed to the main window while it uploads is not saved here", async () => {
  const ticket = newPipelineTicket(path);
  const run = runPopupPipeline(path, ticket);
  await vi.waitFor(() => expect(uploads).toBe(1));
  ticket.handedOver = true;
  releaseUpload();
  await run;
  expect(commands()).not.toContain("create_note");
  expect(localStorage.getItem(storageKeys.noteCreated)).toBeNull();
  expect(alerts).toEqual([]);
});
