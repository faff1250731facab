import { ArrowDown } from "lucide-react";
import type { ComponentProps } from "react";
import { StickToBottom, useStickToBottomContext } from "use-stick-to-bottom";
import { Button } from "../../components/ui/button";
import { mergeClasses } from "../../lib/merge-classes";

// The conversation area: it follows the bottom while the reader is there, and lets go when
// the reader scrolls up.
export function ChatLog({ className, ...props }: ComponentProps<typeof StickToBottom>) {
  return (
    <StickToBottom
      role="log"
      className={mergeClasses("relative flex-1 overflow-y-hidden", className)}
      resize="smooth"
      initial="smooth"
      {...props}
    />
  );
}

export function ChatLogContent({ className, ...props }: ComponentProps<typeof StickToBottom.Content>) {
  return <StickToBottom.Content className={mergeClasses("p-4", className)} {...props} />;
}

export function ChatScrollButton({ className, ...props }: ComponentProps<typeof Button>) {
  const { isAtBottom, scrollToBottom } = useStickToBottomContext();
  if (isAtBottom) return null;
  return (
    <Button
      type="button"
      variant="outline"
      size="icon"
      aria-label="Scroll to the latest message"
      className={mergeClasses("absolute bottom-4 left-1/2 -translate-x-1/2 rounded-full", className)}
      onClick={() => void scrollToBottom()}
      {...props}
    >
      <ArrowDown className="size-4" />
    </Button>
  );
}
