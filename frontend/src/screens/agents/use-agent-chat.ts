import { useCallback, useEffect, useRef, useState } from "react";
import { agentService } from "../../services/agent.service";
import { authService } from "../../services/auth.service";
import { chatRequest, failureText, messageIds, withReply, type ChatMessage, type ChatStatus } from "./conversation";

const errorShownFor = 3000;

// The conversation of one screen: it lives as long as the screen and is gone with it.
export function useAgentChat() {
  const [prompt, setPrompt] = useState("");
  const [messages, setMessages] = useState<ChatMessage[]>([]);
  const [status, setStatus] = useState<ChatStatus>("ready");
  const [toolsInUse, setToolsInUse] = useState(false);
  const cancelMark = useRef<{ cancelled: boolean } | null>(null);
  const recovery = useRef<ReturnType<typeof setTimeout>>(undefined);

  // Leaving the screen stops reading at the next event; the request itself runs on.
  useEffect(
    () => () => {
      if (cancelMark.current) cancelMark.current.cancelled = true;
      clearTimeout(recovery.current);
    },
    [],
  );

  const send = useCallback(async () => {
    const text = prompt.trim();
    if (!text || status !== "ready") return;
    const user = authService.signedInUser();
    if (!user) {
      console.log("User not authenticated");
      return;
    }
    const earlier = messages;
    setMessages([...earlier, { id: messageIds.user(Date.now()), role: "user", content: text }]);
    setPrompt("");
    setStatus("streaming");
    const mark = { cancelled: false };
    cancelMark.current = mark;

    const replyId = messageIds.reply(Date.now());
    let reply = "";
    try {
      for await (const event of agentService.streamAgent(chatRequest(text, user.id, earlier))) {
        if (mark.cancelled) break;
        if (event.type === "tool") {
          setToolsInUse(true);
        } else if (event.type === "content") {
          setToolsInUse(false);
          reply += event.content;
          const grown = reply;
          setMessages((current) => withReply(current, replyId, grown));
        } else {
          throw new Error(event.content);
        }
      }
      setToolsInUse(false);
      setStatus("ready");
    } catch (failure) {
      console.log("Error sending message:", failure);
      setToolsInUse(false);
      setStatus("error");
      const failureMessage: ChatMessage = { id: messageIds.failure(Date.now()), role: "assistant", content: failureText(failure) };
      setMessages((current) => [...current, failureMessage]);
      recovery.current = setTimeout(() => setStatus("ready"), errorShownFor);
    } finally {
      if (cancelMark.current === mark) cancelMark.current = null;
    }
  }, [prompt, status, messages]);

  return { prompt, setPrompt, messages, status, toolsInUse, send };
}
