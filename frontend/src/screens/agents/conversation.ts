import type { AgentRequest } from "../../services/agent.service";

// The conversation's rules: what each request carries, how a streamed reply grows in the list,
// and the message a failure leaves.

export type ChatRole = "user" | "assistant";

export interface ChatMessage {
  id: string;
  role: ChatRole;
  content: string;
}

export type ChatStatus = "ready" | "streaming" | "error";

// Every earlier message, failures and cut-off replies included; the new prompt is not in it.
export function chatRequest(prompt: string, userId: string, earlier: readonly ChatMessage[]): AgentRequest {
  return {
    prompt,
    user_id: userId,
    conversation_history: earlier.map(({ role, content }) => ({ role, content })),
  };
}

// Ids are millisecond times: the reply is the request's start plus one, a failure its time plus two.
export const messageIds = {
  user: (now: number) => String(now),
  reply: (requestStart: number) => String(requestStart + 1),
  failure: (now: number) => String(now + 2),
};

// The reply is one message: made by its first text, replaced as more text arrives.
export function withReply(messages: readonly ChatMessage[], replyId: string, reply: string): ChatMessage[] {
  const last = messages.at(-1);
  if (last?.role === "assistant" && last.id === replyId) {
    return [...messages.slice(0, -1), { ...last, content: reply }];
  }
  return [...messages, { id: replyId, role: "assistant", content: reply }];
}

export function failureText(failure: unknown): string {
  const cause = failure instanceof Error ? failure.message : "An unknown error occurred";
  return `⚠️ Error: ${cause}\n\nPlease make sure the agent API is running at base_url`;
}

// The typing indicator waits for the reply's first text.
export function showsReplyIndicator(status: ChatStatus, messages: readonly ChatMessage[]): boolean {
  const last = messages.at(-1);
  return status === "streaming" && !(last?.role === "assistant" && last.content !== "");
}
