import { User } from "lucide-react";
import { memo } from "react";
import type { ChatMessage } from "./conversation";
import { MarkdownMessage } from "./MarkdownMessage";

const logo = "/logo-wexo.png";

function AgentAvatar() {
  return (
    <div className="size-10 shrink-0 overflow-hidden rounded-full">
      <img src={logo} alt="Wexo.ai" className="size-full object-cover" />
    </div>
  );
}

const agentBubble =
  "rounded-2xl border border-neutral-200 bg-white px-5 py-3 text-neutral-900 dark:border-neutral-700 dark:bg-neutral-800 dark:text-white";

// Earlier messages keep their objects while a reply grows, so only the reply draws again.
const MessageRow = memo(function MessageRow({ message }: { message: ChatMessage }) {
  if (message.role === "assistant") {
    return (
      <div className="flex gap-4" data-role="assistant">
        <AgentAvatar />
        <div dir="auto" className={`max-w-[80%] min-w-0 break-words ${agentBubble}`}>
          <MarkdownMessage content={message.content} />
        </div>
      </div>
    );
  }
  return (
    <div className="flex justify-end gap-4" data-role="user">
      <div
        dir="auto"
        className="max-w-[80%] min-w-0 rounded-2xl bg-neutral-900 px-5 py-3 break-words whitespace-pre-wrap text-white dark:bg-white dark:text-neutral-900"
      >
        {message.content}
      </div>
      <div className="flex size-10 shrink-0 items-center justify-center rounded-full bg-neutral-300 dark:bg-neutral-700">
        <User className="size-5 text-neutral-700 dark:text-neutral-300" />
      </div>
    </div>
  );
});

function ReplyIndicator({ toolsInUse }: { toolsInUse: boolean }) {
  const dot = "size-2 animate-bounce rounded-full bg-neutral-500 dark:bg-neutral-400";
  return (
    <div className="flex gap-4" data-role="indicator">
      <AgentAvatar />
      <div className={`flex items-center gap-3 ${agentBubble}`}>
        <div className="flex gap-1">
          <span className={`${dot} [animation-delay:-0.3s]`} />
          <span className={`${dot} [animation-delay:-0.15s]`} />
          <span className={dot} />
        </div>
        <span className="text-sm font-medium text-neutral-600 dark:text-neutral-400">
          {toolsInUse ? "Using tools..." : "Thinking..."}
        </span>
      </div>
    </div>
  );
}

export function ChatMessages({
  messages,
  indicator,
  toolsInUse,
}: {
  messages: ChatMessage[];
  indicator: boolean;
  toolsInUse: boolean;
}) {
  return (
    <div className="mx-auto w-full max-w-4xl space-y-6 px-4 py-8 sm:px-6 lg:px-8">
      {messages.map((message) => (
        <MessageRow key={message.id} message={message} />
      ))}
      {indicator && <ReplyIndicator toolsInUse={toolsInUse} />}
    </div>
  );
}
