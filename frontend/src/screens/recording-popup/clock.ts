import type { RecordingInProgressRecord } from "../../services/storage";

type Stopwatch = Pick<RecordingInProgressRecord, "startedAt" | "pausedAt" | "pausedTotal">;

const pad2 = (value: number) => String(value).padStart(2, "0");

// minutes:seconds:hundredths; minutes are not capped.
export function formatClock(hundredths: number): string {
  const minutes = Math.floor(hundredths / 6000);
  const seconds = Math.floor(hundredths / 100) % 60;
  return `${pad2(minutes)}:${pad2(seconds)}:${pad2(hundredths % 100)}`;
}

// Hundredths of recorded wall-clock time: the pauses do not count, and a running pause stops
// the clock at its start.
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
