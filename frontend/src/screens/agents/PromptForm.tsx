import type { ComponentProps, KeyboardEvent } from "react";
import { Textarea } from "../../components/ui/textarea";
import { mergeClasses } from "../../lib/merge-classes";

export function PromptForm({ className, ...props }: ComponentProps<"form">) {
  return (
    <form
      className={mergeClasses("w-full divide-y overflow-hidden rounded-md border bg-background", className)}
      {...props}
    />
  );
}

// Enter sends the form, Shift+Enter starts a new line; a caller's key handler replaces this.
function submitOnEnter(event: KeyboardEvent<HTMLTextAreaElement>) {
  if (event.key !== "Enter" || event.shiftKey || event.nativeEvent.isComposing) return;
  event.preventDefault();
  event.currentTarget.form?.requestSubmit();
}

export function PromptField({ className, onKeyDown = submitOnEnter, ...props }: ComponentProps<typeof Textarea>) {
  return (
    <Textarea
      name="message"
      maxLines={6}
      className={mergeClasses(
        "resize-none rounded-none border-none bg-transparent p-3 shadow-none outline-none ring-0 focus-visible:ring-0 dark:bg-transparent",
        className,
      )}
      onKeyDown={onKeyDown}
      {...props}
    />
  );
}

export function PromptToolbar({ className, ...props }: ComponentProps<"div">) {
  return <div className={mergeClasses("flex items-center justify-between p-1", className)} {...props} />;
}
