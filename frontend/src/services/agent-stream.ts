// Reads the agent's streamed reply: "data: " lines, each carrying one JSON event.

export type AgentStreamEvent =
  | { type: "content"; content: string }
  | { type: "tool"; toolName: string }
  | { type: "error"; content: string };

interface StreamedLine {
  type?: unknown;
  data?: unknown;
  message?: unknown;
  content?: unknown;
  tool_name?: unknown;
  error?: unknown;
}

// A field that is not text counts as absent.
const textOf = (field: unknown): string | undefined => (typeof field === "string" ? field : undefined);

const dataPrefix = "data: ";

// The event a line hands on, or null when the line is skipped.
export function eventOfLine(line: string): AgentStreamEvent | null {
  if (!line.startsWith(dataPrefix)) return null;
  const payload = line.slice(dataPrefix.length).trim();
  if (payload === "" || payload === "[DONE]") return null;
  let parsed: StreamedLine;
  try {
    parsed = JSON.parse(payload);
  } catch {
    return { type: "content", content: payload };
  }
  if (typeof parsed !== "object" || parsed === null) return null;
  switch (parsed.type) {
    case "text":
    case "log": {
      const text = textOf(parsed.data) || textOf(parsed.message);
      return text ? { type: "content", content: text } : null;
    }
    case "content": {
      const text = textOf(parsed.content);
      return text ? { type: "content", content: text } : null;
    }
    case "tool": {
      const toolName = textOf(parsed.tool_name);
      return toolName === undefined ? null : { type: "tool", toolName };
    }
    case "error":
      return { type: "error", content: textOf(parsed.error) || "Unknown error from agent" };
    default:
      return null;
  }
}

// Hands on the events of each complete line as chunks arrive; an unterminated last line is
// dropped. After an error event the sequence fails with its text. The reader is always released.
export async function* readAgentStream(
  reader: ReadableStreamDefaultReader<Uint8Array>,
): AsyncGenerator<AgentStreamEvent> {
  const decoder = new TextDecoder();
  let buffer = "";
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) return;
      buffer += decoder.decode(value, { stream: true });
      const lines = buffer.split("\n");
      buffer = lines.pop() ?? "";
      for (const line of lines) {
        const event = eventOfLine(line);
        if (!event) continue;
        yield event;
        if (event.type === "error") throw new Error(event.content);
      }
    }
  } finally {
    reader.releaseLock();
  }
}
