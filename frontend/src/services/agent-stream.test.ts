import { describe, expect, it } from "vitest";
import { readAgentStream, type AgentStreamEvent } from "./agent-stream";

const bytes = (text: string) => new TextEncoder().encode(text);

function streamOf(chunks: Uint8Array[]) {
  return new ReadableStream<Uint8Array>({
    start(controller) {
      for (const chunk of chunks) controller.enqueue(chunk);
      controller.close();
    },
  });
}

async function eventsOf(chunks: Uint8Array[]) {
  const events: AgentStreamEvent[] = [];
  for await (const event of readAgentStream(streamOf(chunks).getReader())) events.push(event);
  return events;
}

const content = (text: string): AgentStreamEvent => ({ type: "content", content: text });

// "é" and "🙂" are two and four bytes in UTF-8.
const whole = bytes('data: {"type":"content","content":"café 🙂"}\n');
const splitAt = (at: number[]) =>
  [0, ...at].map((start, i) => whole.slice(start, at[i] ?? whole.length));

describe("readAgentStream", () => {
  it.each<[string, Uint8Array[], AgentStreamEvent[]]>([
    [
      "[DONE] mid-stream is skipped and reading goes on",
      [bytes('data: {"type":"content","content":"a"}\ndata: [DONE]\ndata: {"type":"content","content":"b"}\n')],
      [content("a"), content("b")],
    ],
    ['"data:" without the blank is skipped', [bytes('data:{"type":"content","content":"a"}\n')], []],
    [
      "a last line without a line feed is lost",
      [bytes('data: {"type":"content","content":"a"}\ndata: {"type":"content","content":"b"}')],
      [content("a")],
    ],
    ["a chunk split inside a line", splitAt([10, 30]), [content("café 🙂")]],
    ["a chunk split inside a two-byte character", splitAt([whole.indexOf(0xc3) + 1]), [content("café 🙂")]],
    ["a chunk split inside a four-byte character", splitAt([whole.indexOf(0xf0) + 1, whole.indexOf(0xf0) + 3]), [content("café 🙂")]],
    [
      "a payload that is not JSON arrives as sent, trimmed",
      [bytes("data:   plain <b>text</b> \r\n")],
      [content("plain <b>text</b>")],
    ],
    [
      '"text" and "log" take data, else message; empty ones give nothing',
      [bytes(
        'data: {"type":"text","data":"","message":"m"}\n' +
          'data: {"type":"log","data":"d","message":"m"}\n' +
          'data: {"type":"text","data":"","message":""}\n',
      )],
      [content("m"), content("d")],
    ],
    ['"content" with an empty content gives nothing', [bytes('data: {"type":"content","content":""}\n')], []],
    [
      "tool lines become tool events; result, unknown and untyped lines nothing",
      [bytes(
        'data: {"type":"tool","tool_name":"search"}\ndata: {"type":"result","data":"x"}\n' +
          'data: {"type":"other","content":"x"}\ndata: {"content":"x"}\n',
      )],
      [{ type: "tool", toolName: "search" }],
    ],
    [
      "text, log and content fields that are not text are skipped",
      [bytes(
        'data: {"type":"text","data":5}\n' +
          'data: {"type":"log","data":{"a":1},"message":["m"]}\n' +
          'data: {"type":"content","content":true}\n' +
          'data: {"type":"content","content":{"text":"x"}}\n' +
          'data: {"type":"text","data":7,"message":"m"}\n' +
          'data: {"type":"log","data":null,"message":"n"}\n',
      )],
      [content("m"), content("n")],
    ],
    [
      "a tool line without a textual tool_name gives no event",
      [bytes(
        'data: {"type":"tool"}\ndata: {"type":"tool","tool_name":3}\n' +
          'data: {"type":"tool","tool_name":null}\ndata: {"type":"tool","tool_name":""}\n',
      )],
      [{ type: "tool", toolName: "" }],
    ],
    [
      "comments, empty lines, empty payloads and carriage returns",
      [bytes(': keepalive\r\n\r\ndata: \ndata:    \r\ndata: {"type":"content","content":"a"}\r\n')],
      [content("a")],
    ],
  ])("%s", async (_name, chunks, expected) => {
    expect(await eventsOf(chunks)).toEqual(expected);
  });

  it.each([
    ['{"type":"error","error":"quota exceeded"}', "quota exceeded"],
    ['{"type":"error","error":""}', "Unknown error from agent"],
    ['{"type":"error"}', "Unknown error from agent"],
    ['{"type":"error","error":{"code":500}}', "Unknown error from agent"],
  ])("an error line %s gives an error event, then fails with its text", async (payload, text) => {
    const stream = streamOf([bytes(`data: {"type":"content","content":"a"}\ndata: ${payload}\ndata: {"type":"content","content":"b"}\n`)]);
    const events = readAgentStream(stream.getReader());
    expect((await events.next()).value).toEqual(content("a"));
    expect((await events.next()).value).toEqual({ type: "error", content: text });
    await expect(events.next()).rejects.toThrow(text);
    expect(stream.locked).toBe(false);
  });

  it("releases the reader when the consumer stops early", async () => {
    const stream = streamOf([bytes('data: {"type":"content","content":"a"}\ndata: {"type":"content","content":"b"}\n')]);
    for await (const event of readAgentStream(stream.getReader())) {
      expect(event).toEqual(content("a"));
      break;
    }
    expect(stream.locked).toBe(false);
  });
});
