import type { ComponentProps } from "react";
import { mergeClasses } from "../../lib/merge-classes";
import { useAutoGrow } from "./use-auto-grow";

export type TextareaProps = ComponentProps<"textarea"> & {
  // Lines the field grows to before it scrolls; unbounded when unset.
  maxLines?: number;
};

export function Textarea({ className, maxLines, ref, ...props }: TextareaProps) {
  const grow = useAutoGrow(props.value, maxLines);
  return (
    <textarea
      ref={(field) => {
        grow(field);
        if (typeof ref === "function") ref(field);
        else if (ref) ref.current = field;
      }}
      data-slot="textarea"
      className={mergeClasses(
        "border-input placeholder:text-muted-foreground dark:bg-input/30 flex min-h-16 w-full resize-none rounded-md border bg-transparent px-3 py-2 text-base shadow-xs transition-[color,box-shadow] outline-none disabled:cursor-not-allowed disabled:opacity-50 md:text-sm",
        "focus-visible:border-ring focus-visible:ring-ring/50 focus-visible:ring-[3px]",
        "aria-invalid:ring-destructive/20 dark:aria-invalid:ring-destructive/40 aria-invalid:border-destructive",
        className,
      )}
      {...props}
    />
  );
}
