import { ArrowUp, Square, X } from "lucide-react";
import type { ComponentProps } from "react";
import { Button } from "../../components/ui/button";
import { mergeClasses } from "../../lib/merge-classes";
import type { ChatStatus } from "./conversation";

const statusIcons = {
  ready: <ArrowUp className="size-5" />,
  streaming: <Square className="size-4 fill-current" />,
  error: <X className="size-4" />,
};

export function PromptSubmit({
  status,
  className,
  children,
  ...props
}: ComponentProps<typeof Button> & { status: ChatStatus }) {
  return (
    <Button
      type="submit"
      variant="default"
      size="icon"
      aria-label="Send message"
      className={mergeClasses("gap-1.5 rounded-full", className)}
      {...props}
    >
      {children ?? statusIcons[status]}
    </Button>
  );
}
