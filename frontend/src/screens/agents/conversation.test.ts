import { describe, expect, it } from "vitest";
import { chatRequest, failureText, showsReplyIndicator, withReply, type ChatMessage } from "./conversation";

const question: ChatMessage = { id: "1000", role: "user", content: "What is due today?" };
const answer: ChatMessage = { id: "1002", role: "assistant", content: "Two tasks." };
const cutOff: ChatMessage = { id: "2001", role: "assistant", content: "Half a reply" };
const failure: ChatMessage = { id: "2007", role: "assistant", content: failureText(new Error("Agent API error: 500 - down")) };

describe("chatRequest", () => {
  it.each([
    { name: "the first message carries no history", earlier: [], history: [] },
    {
      name: "the second carries the first exchange, oldest first",
      earlier: [question, answer],
      history: [
        { role: "user", content: "What is due today?" },
        { role: "assistant", content: "Two tasks." },
      ],
    },
    {
      name: "a cut-off reply and its failure message are history too",
      earlier: [question, cutOff, failure],
      history: [
        { role: "user", content: "What is due today?" },
        { role: "assistant", content: "Half a reply" },
        { role: "assistant", content: failure.content },
      ],
    },
  ])("$name", ({ earlier, history }) => {
    expect(chatRequest("And tomorrow?", "user_ab12cd", earlier)).toEqual({
      prompt: "And tomorrow?",
      user_id: "user_ab12cd",
      conversation_history: history,
    });
  });
});

describe("withReply", () => {
  it("appends the reply once and then grows it in place", () => {
    const first = withReply([question], "1001", "Hel");
    expect(first).toEqual([question, { id: "1001", role: "assistant", content: "Hel" }]);
    expect(withReply(first, "1001", "Hello")).toEqual([question, { id: "1001", role: "assistant", content: "Hello" }]);
  });

  it("starts a new reply after an earlier request's reply", () => {
    expect(withReply([answer], "3001", "New").map((message) => message.id)).toEqual(["1002", "3001"]);
  });
});

describe("failureText", () => {
  it.each([
    { failure: new Error("Response body is not readable"), cause: "Response body is not readable" },
    { failure: "plain text", cause: "An unknown error occurred" },
  ])("names $cause", ({ failure, cause }) => {
    expect(failureText(failure)).toBe(`⚠️ Error: ${cause}\n\nPlease make sure the agent API is running at base_url`);
  });
});

describe("showsReplyIndicator", () => {
  it.each([
    { status: "streaming", messages: [question], shown: true },
    { status: "streaming", messages: [question, { ...answer, content: "" }], shown: true },
    { status: "streaming", messages: [question, answer], shown: false },
    { status: "ready", messages: [question], shown: false },
    { status: "error", messages: [question], shown: false },
  ] as const)("$status after $messages.length messages: $shown", ({ status, messages, shown }) => {
    expect(showsReplyIndicator(status, messages)).toBe(shown);
  });
});
