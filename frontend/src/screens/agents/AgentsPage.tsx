import type { FormEvent, KeyboardEvent } from "react";
import { ChatLog, ChatLogContent, ChatScrollButton } from "./ChatLog";
import { ChatMessages } from "./ChatMessages";
import { showsReplyIndicator, type ChatStatus } from "./conversation";
import { PromptField, PromptForm, PromptToolbar } from "./PromptForm";
import { PromptSubmit } from "./PromptSubmit";
import { useAgentChat } from "./use-agent-chat";

const hint = "Press Enter to send • Shift+Enter for new line";

interface PromptProps {
  prompt: string;
  status: ChatStatus;
  placeholder: string;
  className: string;
  autoFocus?: boolean;
  onPromptChange: (prompt: string) => void;
  onSend: () => void;
}

function Prompt({ prompt, status, placeholder, className, autoFocus, onPromptChange, onSend }: PromptProps) {
  const submit = (event: FormEvent) => {
    event.preventDefault();
    onSend();
  };
  // While a reply streams Enter neither sends nor starts a line; typing goes on.
  const keyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key !== "Enter" || event.shiftKey || event.nativeEvent.isComposing) return;
    event.preventDefault();
    onSend();
  };
  return (
    <PromptForm className={className} onSubmit={submit}>
      <PromptField
        value={prompt}
        placeholder={placeholder}
        autoFocus={autoFocus}
        onChange={(event) => onPromptChange(event.target.value)}
        onKeyDown={keyDown}
      />
      <PromptToolbar>
        <span />
        <PromptSubmit
          status={status}
          disabled={!prompt.trim() || status !== "ready"}
          className="bg-neutral-900 text-white hover:bg-neutral-800 dark:bg-white dark:text-neutral-900 dark:hover:bg-neutral-200"
        />
      </PromptToolbar>
    </PromptForm>
  );
}

export function AgentsPage() {
  const { prompt, setPrompt, messages, status, toolsInUse, send } = useAgentChat();
  const prompting = { prompt, status, onPromptChange: setPrompt, onSend: () => void send() };

  return (
    <div className="flex h-full min-h-0 w-full flex-1 flex-col bg-neutral-50 dark:bg-neutral-900">
      <div className="flex min-h-0 flex-1 flex-col overflow-hidden">
        <ChatLog className="min-h-0">
          <ChatLogContent className="flex min-h-full flex-col">
            {messages.length === 0 ? (
              <div className="flex flex-1 flex-col items-center justify-center px-4 pb-32 sm:px-6 lg:px-8">
                <div className="mb-8 space-y-4 text-center">
                  <div className="mx-auto mb-4 size-20">
                    <img src="/logo-wexo.png" alt="Wexo.ai" className="size-20 rounded-2xl" />
                  </div>
                  <h1 className="text-4xl font-bold text-neutral-900 dark:text-white">Wexo Agents</h1>
                  <p className="mx-auto max-w-md text-lg text-neutral-600 dark:text-neutral-400">
                    Ask me anything about your notes, tasks, or let me help you organize your thoughts
                  </p>
                </div>
                <div className="w-full max-w-3xl">
                  <Prompt {...prompting} placeholder="What would you like to know about your notes?" className="shadow-xl" />
                  <p className="mt-3 text-center text-xs text-neutral-500">{hint}</p>
                </div>
              </div>
            ) : (
              <ChatMessages
                messages={messages}
                indicator={showsReplyIndicator(status, messages)}
                toolsInUse={toolsInUse}
              />
            )}
          </ChatLogContent>
          <ChatScrollButton />
        </ChatLog>
        {messages.length > 0 && (
          <div className="border-t border-neutral-200 bg-white/80 backdrop-blur-sm dark:border-neutral-700 dark:bg-neutral-900/80">
            <div className="mx-auto max-w-4xl px-4 py-4 sm:px-6 lg:px-8">
              {/* The welcome field is gone once the first message is sent; typing goes on here. */}
              <Prompt {...prompting} placeholder="Type your message..." className="shadow-lg" autoFocus />
              <div className="mt-2 flex items-center justify-between text-xs text-neutral-500">
                <span>{hint}</span>
                {status !== "ready" && (
                  <span className="flex items-center gap-2">
                    <span className="size-1.5 animate-pulse rounded-full bg-green-500" />
                    AI is typing
                  </span>
                )}
              </div>
            </div>
          </div>
        )}
      </div>
    </div>
  );
}
