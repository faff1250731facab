import { readAgentStream, type AgentStreamEvent } from "./agent-stream";
import { nativeSettings } from "./settings";

export type { AgentStreamEvent } from "./agent-stream";

export interface AgentRequest {
  prompt: string;
  user_id: string;
  conversation_history: { role: "user" | "assistant"; content: string }[];
}

export const ENDPOINTS = { STREAM: "/agent/stream", INVOKE: "/agent/invoke" } as const;

const notConfigured = "Agent service is not configured";

// The service's URL of a path: the configured base (an absolute http or https URL without white
// space, query or fragment; trailing slashes dropped) followed directly by the path. Any other
// base, blank or relative ones included, is not configured and nothing is sent.
export function agentUrl(path: string): string {
  const base = nativeSettings().agentBaseUrl.replace(/\/+$/, "");
  if (!/^https?:\/\/[^\s?#]+$/i.test(base) || !URL.canParse(base)) throw new Error(notConfigured);
  return base + path;
}

// The key comes from the native side each call, like the base URL.
function send(url: string, init: RequestInit & { headers?: Record<string, string> }) {
  return fetch(url, { ...init, headers: { ...init.headers, "X-API-Key": nativeSettings().agentApiKey } });
}

const jsonHeaders = { "Content-Type": "application/json" };

async function postJson(path: string, body: unknown) {
  return send(agentUrl(path), { method: "POST", headers: jsonHeaders, body: JSON.stringify(body) });
}

// The first non-empty text of the reply's fields, in the order the service fills them.
export function transcriptOf(reply: unknown): string {
  if (typeof reply !== "object" || reply === null) return "";
  const fields = reply as Record<string, unknown>;
  for (const key of ["enhanced_text", "transcript", "text", "result"]) {
    const value = fields[key];
    if (typeof value === "string" && value !== "") return value;
  }
  return "";
}

export const agentService = {
  async transcribeAndEnhance(file: File, context?: string): Promise<string> {
    try {
      console.log("🎤 Starting transcription and enhancement...");
      console.log("📁 File:", file.name, "Size:", file.size, "Type:", file.type);
      const url = agentUrl("/transcribe-enhance");
      console.log("🌐 API URL:", url);
      const form = new FormData();
      form.append("file", file);
      if (context) {
        form.append("context", context);
        console.log("📝 Context:", context);
      }
      console.log("📤 Sending request to transcription API...");
      const started = Date.now();
      const response = await send(url, { method: "POST", body: form });
      console.log(`📥 Response received in ${Date.now() - started}ms`);
      console.log("📊 Status:", response.status, response.statusText);
      console.log("📋 Headers:", Object.fromEntries(response.headers.entries()));
      if (!response.ok) {
        const body = await response.text();
        console.error("❌ Transcription API error response:", body);
        throw new Error(`Transcription failed (${response.status}): ${body}`);
      }
      console.log("📄 Content-Type:", response.headers.get("content-type"));
      const data: unknown = await response.json();
      console.log("✅ Transcription response data:", data);
      const result = transcriptOf(data);
      console.log("✅ Transcription result length:", result.length);
      console.log("📝 First 200 chars:", result.slice(0, 200));
      if (!result) {
        console.error("⚠️ Empty transcription result. Full response:", data);
        throw new Error("Transcription returned empty result");
      }
      return result;
    } catch (error) {
      console.error("❌ Error transcribing audio:", error);
      if (error instanceof Error) {
        console.error("Error message:", error.message);
        console.error("Error stack:", error.stack);
      }
      throw error;
    }
  },

  async insertDocument(
    userId: string,
    text: string,
    metadata: Record<string, unknown> = {},
  ): Promise<boolean> {
    try {
      const response = await postJson("/opensearch/document/insert", {
        user_id: userId,
        text,
        metadata,
      });
      if (!response.ok) {
        console.error("Failed to insert document: " + (await response.text()));
        return false;
      }
      console.log("Document inserted to OpenSearch for user: " + userId);
      return true;
    } catch (error) {
      console.error("Error inserting document:", error);
      return false;
    }
  },

  async checkCollection(userId: string): Promise<boolean> {
    try {
      const response = await send(agentUrl("/opensearch/collection/check/" + encodeURIComponent(userId)), {
        method: "GET",
      });
      if (!response.ok) return false;
      const reply = (await response.json()) as { exists?: unknown } | null;
      return reply?.exists === true;
    } catch (error) {
      console.error("Error checking collection:", error);
      return false;
    }
  },

  async createCollection(userId: string): Promise<boolean> {
    try {
      const response = await postJson("/opensearch/collection/create", { user_id: userId });
      if (!response.ok) {
        console.error("Failed to create collection: " + (await response.text()));
        return false;
      }
      console.log("OpenSearch collection created for user: " + userId);
      return true;
    } catch (error) {
      console.error("Error creating collection:", error);
      return false;
    }
  },

  async ensureCollection(userId: string): Promise<boolean> {
    if (await agentService.checkCollection(userId)) return true;
    console.log(`Collection not found for user ${userId}, creating...`);
    return agentService.createCollection(userId);
  },

  async *streamAgent(request: AgentRequest): AsyncGenerator<AgentStreamEvent> {
    const response = await postJson(ENDPOINTS.STREAM, request);
    if (!response.ok) {
      throw new Error(`Agent API error: ${response.status} - ${await response.text()}`);
    }
    if (!response.body) throw new Error("Response body is not readable");
    yield* readAgentStream(response.body.getReader());
  },

  async invokeAgent(request: AgentRequest): Promise<string> {
    const response = await postJson(ENDPOINTS.INVOKE, request);
    if (!response.ok) {
      throw new Error(`Agent API error: ${response.status} - ${await response.text()}`);
    }
    const reply = (await response.json()) as { response?: string; message?: string } | null;
    return reply?.response || reply?.message || "No response from agent";
  },
};
