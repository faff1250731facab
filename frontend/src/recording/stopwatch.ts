import type { RecordingInProgressRecord } from "../services/storage";

// Recorded time of a recording by the wall clock, pauses left out.
export type Stopwatch = Pick<RecordingInProgressRecord, "startedAt" | "pausedAt" | "pausedTotal">;

export const startedStopwatch = (now: number): Stopwatch => ({ startedAt: now, pausedAt: null, pausedTotal: 0 });

// Hundredths of a second; a running pause holds the time at its start.
export function elapsedHundredths(watch: Stopwatch, now: number): number {
  const until = watch.pausedAt ?? now;
  return Math.max(0, Math.floor((until - watch.startedAt - watch.pausedTotal) / 10));
}

export function paused<T extends Stopwatch>(watch: T, now: number): T {
  return watch.pausedAt === null ? { ...watch, pausedAt: now } : watch;
}

export function resumed<T extends Stopwatch>(watch: T, now: number): T {
  if (watch.pausedAt === null) return watch;
  return { ...watch, pausedAt: null, pausedTotal: watch.pausedTotal + (now - watch.pausedAt) };
}
