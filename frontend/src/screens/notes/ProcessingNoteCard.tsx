import type { WaitingReason } from "./recording-receiver";

export interface ProcessingNoteCardProps {
  title: string;
  // Set while the recording waits, to tell why.
  waiting?: WaitingReason;
}

const waitingTexts: Record<WaitingReason, string> = {
  session: "Waiting for you to sign in again...",
  database: "Waiting for the database to answer...",
};

const dotDelays = ["-0.3s", "-0.15s", "0s"];

export function ProcessingNoteCard({ title, waiting }: ProcessingNoteCardProps) {
  return (
    <div className="animate-pulse rounded-xl border border-neutral-200 bg-white p-5 shadow-sm dark:border-neutral-700 dark:bg-neutral-800">
      <h3 className="mb-3 text-lg font-semibold text-neutral-900 dark:text-white">{title}</h3>
      <div className="mb-4 min-h-[60px]">
        <div className="flex items-center gap-2 text-neutral-500 dark:text-neutral-400">
          <div className="flex gap-1">
            {dotDelays.map((delay) => (
              <span
                key={delay}
                className="size-2 animate-bounce rounded-full bg-neutral-400 dark:bg-neutral-500"
                style={{ animationDelay: delay }}
              />
            ))}
          </div>
          <span className="text-sm">{waiting ? waitingTexts[waiting] : "Generating notes..."}</span>
        </div>
      </div>
      <div className="flex flex-wrap gap-1.5">
        <span className="rounded bg-neutral-200 px-2 py-0.5 text-xs text-neutral-600 dark:bg-neutral-700 dark:text-neutral-400">
          voice-recording
        </span>
      </div>
    </div>
  );
}
