import { useCallback, useLayoutEffect, useRef, type RefCallback } from "react";

// Sizes a text area to its content, since the web view lacks `field-sizing: content`; with
// `maxLines` the height stops there and the field scrolls.
export function useAutoGrow(value: unknown, maxLines?: number): RefCallback<HTMLTextAreaElement> {
  const element = useRef<HTMLTextAreaElement | null>(null);

  const fit = useCallback(() => {
    const field = element.current;
    if (!field) return;
    field.style.height = "auto";
    let height = field.scrollHeight + field.offsetHeight - field.clientHeight;
    if (maxLines !== undefined) {
      const style = getComputedStyle(field);
      const lineHeight = parseFloat(style.lineHeight) || parseFloat(style.fontSize) * 1.5;
      const chrome = field.offsetHeight - field.clientHeight + parseFloat(style.paddingTop) + parseFloat(style.paddingBottom);
      const cap = lineHeight * maxLines + chrome;
      field.style.overflowY = height > cap ? "auto" : "hidden";
      height = Math.min(height, cap);
    }
    field.style.height = `${height}px`;
  }, [maxLines]);

  useLayoutEffect(fit, [fit, value]);

  return useCallback(
    (field: HTMLTextAreaElement | null) => {
      element.current?.removeEventListener("input", fit);
      element.current = field;
      field?.addEventListener("input", fit);
      fit();
    },
    [fit],
  );
}
