const pad2 = (value: number) => String(value).padStart(2, "0");

// minutes:seconds:hundredths; minutes are not capped.
export function formatClock(hundredths: number): string {
  const minutes = Math.floor(hundredths / 6000);
  const seconds = Math.floor(hundredths / 100) % 60;
  return `${pad2(minutes)}:${pad2(seconds)}:${pad2(hundredths % 100)}`;
}
