import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import {
  startAgentStandIn,
  type AgentStandIn,
} from "../../../tests/e2e/support/agent-stand-in.mjs";
import { agentService, agentUrl, transcriptOf, type AgentRequest } from "./agent.service";
import { installFakeBridge, removeFakeBridge } from "./test-bridge";

const apiKey = "agent-key-s3cr3t-unit";
let agent: AgentStandIn;

function useSettings(agentBaseUrl: string) {
  installFakeBridge(async () => null, "main", { agentBaseUrl, agentApiKey: apiKey, githubApiBaseUrl: "" });
}

beforeAll(async () => {
  agent = await startAgentStandIn({ apiKey });
});
afterAll(() => agent.close());
beforeEach(() => {
  agent.reset();
  useSettings(agent.url + "/");
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  removeFakeBridge();
  vi.restoreAllMocks();
});

const recording = () => new File([new Uint8Array([1, 2, 3])], "recording.mp3", { type: "audio/mpeg" });
const request: AgentRequest = { prompt: "hi", user_id: "user_abc123", conversation_history: [] };

describe("transcriptOf", () => {
  it.each<[unknown, string]>([
    [{ enhanced_text: "e", transcript: "t", text: "x", result: "r" }, "e"],
    [{ enhanced_text: "", transcript: "t", text: "x" }, "t"],
    [{ transcript: "", text: "x", result: "r" }, "x"],
    [{ enhanced_text: "", result: "r" }, "r"],
    [{ enhanced_text: 5, transcript: null, result: "r" }, "r"],
    [{ enhanced_text: "" }, ""],
    [null, ""],
  ])("%j gives %j", (reply, text) => {
    expect(transcriptOf(reply)).toBe(text);
  });
});

describe("transcribeAndEnhance", () => {
  it("uploads the file and the context with the key and gives the first non-empty text", async () => {
    agent.script("transcribe", { body: { enhanced_text: "", transcript: "said <b>שלום</b> 🙂" } });
    expect(await agentService.transcribeAndEnhance(recording(), "voice recording")).toBe(
      "said <b>שלום</b> 🙂",
    );
    const [sent] = agent.requests("transcribe");
    expect(sent.headers["x-api-key"]).toBe(apiKey);
    expect(sent.headers["content-type"]).toMatch(/^multipart\/form-data; boundary=/);
    expect(sent.parts!.map(({ name, filename, type }) => ({ name, filename, type }))).toEqual([
      { name: "file", filename: "recording.mp3", type: "audio/mpeg" },
      { name: "context", filename: undefined, type: undefined },
    ]);
    expect([...sent.parts![0].data]).toEqual([1, 2, 3]);
  });

  it("sends no context part when none is given", async () => {
    await agentService.transcribeAndEnhance(recording(), "");
    expect(agent.requests("transcribe")[0].parts!.map((part) => part.name)).toEqual(["file"]);
  });

  it.each<[string, object, string]>([
    ["a reply outside 2xx", { status: 413, body: "too big" }, "Transcription failed (413): too big"],
    ["an empty result", { body: { enhanced_text: "", text: "" } }, "Transcription returned empty result"],
  ])("%s fails with its text", async (_name, reply, text) => {
    agent.script("transcribe", reply);
    await expect(agentService.transcribeAndEnhance(recording())).rejects.toThrow(text);
  });

  it("never logs the key", async () => {
    await agentService.transcribeAndEnhance(recording(), "voice recording");
    const logged = JSON.stringify([vi.mocked(console.log).mock.calls, vi.mocked(console.error).mock.calls]);
    expect(logged).toContain("🎤 Starting transcription and enhancement...");
    expect(logged).not.toContain(apiKey);
  });
});

describe("collections and documents", () => {
  it.each<[string, object | undefined, string[], boolean]>([
    ["a check answering exists true creates nothing", { body: { exists: true } }, ["check"], true],
    ["a check answering exists false creates", { body: { exists: false } }, ["check", "create"], true],
    ["a check answered 500 creates", { status: 500, body: { exists: true } }, ["check", "create"], true],
    ["a check answering text that is not JSON creates", { body: "<html>" }, ["check", "create"], true],
    ["a refused connection creates", { fail: "destroy" }, ["check", "create"], true],
  ])("ensureCollection: %s", async (_name, check, routes, result) => {
    agent.script("check", check!);
    expect(await agentService.ensureCollection("user_abc123")).toBe(result);
    expect(agent.requests().map((r) => r.route)).toEqual(routes);
    expect(agent.requests("check")[0].path).toBe("/opensearch/collection/check/user_abc123");
    if (routes.includes("create")) {
      expect(agent.requests("create")[0].json).toEqual({ user_id: "user_abc123" });
    }
  });

  it("ensureCollection gives false when the create is refused", async () => {
    agent.script("create", { status: 500, body: "full" });
    expect(await agentService.ensureCollection("user_abc123")).toBe(false);
    expect(console.error).toHaveBeenCalledWith("Failed to create collection: full");
  });

  it("insertDocument sends metadata {} when none is given, and answers false when refused", async () => {
    expect(await agentService.insertDocument("user_abc123", "text")).toBe(true);
    const [sent] = agent.requests("insert");
    expect(sent.json).toEqual({ user_id: "user_abc123", text: "text", metadata: {} });
    expect(sent.headers["content-type"]).toBe("application/json");
    agent.script("insert", { status: 422, body: "bad" });
    expect(await agentService.insertDocument("user_abc123", "text", { type: "voice_recording" })).toBe(false);
    expect(agent.requests("insert")[1].json).toMatchObject({ metadata: { type: "voice_recording" } });
  });
});

describe("agent calls", () => {
  it("streamAgent sends the request as built and hands on the events", async () => {
    agent.script("stream", {
      chunks: ['data: {"type":"content","content":"Hel', 'lo"}\n', 'data: {"type":"tool","tool_name":"t"}\n'],
    });
    const events = [];
    for await (const event of agentService.streamAgent(request)) events.push(event);
    expect(events).toEqual([
      { type: "content", content: "Hello" },
      { type: "tool", toolName: "t" },
    ]);
    expect(agent.requests("stream")[0].json).toEqual(request);
  });

  it.each([
    ["streamAgent", () => agentService.streamAgent(request).next()],
    ["invokeAgent", () => agentService.invokeAgent(request)],
  ])("%s fails on a reply outside 2xx", async (_name, call) => {
    agent.script("stream", { status: 503, body: "busy" });
    agent.script("invoke", { status: 503, body: "busy" });
    await expect(call()).rejects.toThrow("Agent API error: 503 - busy");
  });

  it.each<[object, string]>([
    [{ response: "r", message: "m" }, "r"],
    [{ message: "m" }, "m"],
    [{}, "No response from agent"],
  ])("invokeAgent answers %j as %j", async (body, text) => {
    agent.script("invoke", { body });
    expect(await agentService.invokeAgent(request)).toBe(text);
  });
});

describe("the base URL", () => {
  it.each([
    ["blank", ""],
    ["a blank", " "],
    ["white space", "\t\n"],
    ["a host without a scheme", "agent.example.com"],
    ["a host and port without a scheme", "127.0.0.1:8080"],
    ["a path", "/api"],
    ["a scheme-relative URL", "//agent.example.com"],
    ["another scheme", "ftp://agent.example.com"],
    ["the pages' own scheme", "wexo://localhost"],
    ["a script", "javascript:alert(1)"],
    ["a scheme alone", "https://"],
    ["a scheme without slashes", "https:agent.example.com"],
    ["a blank before the URL", " http://agent.example.com"],
    ["a blank inside the host", "http://agent .example.com"],
    ["a query", "http://agent.example.com?v=1"],
    ["a fragment", "http://agent.example.com#v1"],
    ["a port out of range", "http://agent.example.com:99999"],
  ])("%s (%j) is not configured: nothing is sent", async (_name, base) => {
    useSettings(base);
    const notConfigured = "Agent service is not configured";
    await expect(agentService.transcribeAndEnhance(recording())).rejects.toThrow(notConfigured);
    await expect(agentService.streamAgent(request).next()).rejects.toThrow(notConfigured);
    await expect(agentService.invokeAgent(request)).rejects.toThrow(notConfigured);
    expect(await agentService.insertDocument("user_abc123", "t")).toBe(false);
    expect(await agentService.ensureCollection("user_abc123")).toBe(false);
    expect(agent.requests()).toEqual([]);
    expect(JSON.stringify(vi.mocked(console.log).mock.calls)).not.toContain("🌐 API URL:");
  });

  it.each([
    ["as given", (url: string) => url, "/opensearch/collection/check/user_abc123"],
    ["with trailing slashes", (url: string) => url + "///", "/opensearch/collection/check/user_abc123"],
    ["in capitals", (url: string) => url.toUpperCase(), "/opensearch/collection/check/user_abc123"],
    ["with a path", (url: string) => url + "/v1/", "/v1/opensearch/collection/check/user_abc123"],
  ])("an http URL %s is followed directly by the path, in the log and the request", async (_name, base, path) => {
    useSettings(base(agent.url));
    await agentService.checkCollection("user_abc123");
    expect(agent.requests().map((sent) => sent.path)).toEqual([path]);
    expect(agentUrl("/transcribe-enhance")).toBe(base(agent.url).replace(/\/+$/, "") + "/transcribe-enhance");
    // Under a path the stand-in knows no route and refuses; the request is what counts here.
    await agentService.transcribeAndEnhance(recording()).catch(() => undefined);
    expect(console.log).toHaveBeenCalledWith("🌐 API URL:", agentUrl("/transcribe-enhance"));
    expect(agent.requests().at(-1)!.path).toBe(path.replace(/opensearch.*/, "transcribe-enhance"));
  });
});
