import { memo } from "react";
import { markdownSegments, renderPlainSegment } from "./markdown";
import { usePacedValue } from "./use-paced-value";

// One reply: code is shown as text; plain text is escaped before its rules make markup of it.
// A reply that grows as it streams is drawn again as often as the page can spare, with its newest
// text.
export function MarkdownMessage({ content }: { content: string }) {
  return <MarkdownBody content={usePacedValue(content)} />;
}

const MarkdownBody = memo(function MarkdownBody({ content }: { content: string }) {
  return (
    <div className="markdown-content">
      {markdownSegments(content).map((segment, index) => {
        if (segment.kind === "fenced") {
          return (
            <pre key={index} className="my-2 overflow-x-auto rounded-lg bg-neutral-100 p-4 dark:bg-neutral-800">
              {segment.label && (
                <div className="mb-2 text-xs text-neutral-500 dark:text-neutral-400">{segment.label}</div>
              )}
              <code className="text-sm text-neutral-900 dark:text-neutral-100">{segment.code}</code>
            </pre>
          );
        }
        if (segment.kind === "inline") {
          return (
            <code key={index} className="rounded bg-neutral-100 px-1.5 py-0.5 text-sm dark:bg-neutral-800">
              {segment.code}
            </code>
          );
        }
        return <PlainSegment key={index} text={segment.text} />;
      })}
    </div>
  );
});

// The segments before the one still growing keep their markup as the reply grows.
const PlainSegment = memo(function PlainSegment({ text }: { text: string }) {
  return <span dangerouslySetInnerHTML={{ __html: renderPlainSegment(text) }} />;
});
