// Types of the agent service stand-in, for the page tests that run against it.
export interface StandInReply {
  status?: number;
  body?: unknown;
  headers?: Record<string, string>;
  chunks?: (string | Uint8Array | { delay: number } | { until: Promise<unknown> })[];
  end?: "destroy";
  fail?: "destroy";
  until?: Promise<unknown>;
}

export interface RecordedRequest {
  route: string;
  method: string;
  path: string;
  headers: Record<string, string | string[] | undefined>;
  body: Uint8Array;
  text: string;
  json?: unknown;
  parts?: { name?: string; filename?: string; type?: string; data: Uint8Array }[];
}

export type Route = "transcribe" | "insert" | "check" | "create" | "stream" | "invoke";

export interface AgentStandIn {
  url: string;
  apiKey: string;
  requests(route?: Route | "preflight" | "unknown"): RecordedRequest[];
  preflights(): RecordedRequest[];
  script(route: Route, reply: StandInReply): void;
  scriptOnce(route: Route, reply: StandInReply): void;
  holdOnce(route: Route, reply?: StandInReply): () => void;
  reset(): void;
  waitForRequest(route: Route, count?: number, timeout?: number): Promise<RecordedRequest[]>;
  close(): Promise<void>;
}

export const appOrigin: string;
export const defaultReplies: Record<Route, StandInReply>;
export function startAgentStandIn(options?: { apiKey?: string }): Promise<AgentStandIn>;
