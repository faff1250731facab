import type { Note } from "../../services/note.service";

// The web view's own date format, made once: toLocaleDateString() makes one at every call, which
// costs more than the rest of a card. Its text depends on the local day alone, so each day's is
// written once.
const localDate = new Intl.DateTimeFormat();
const dayTexts = new Map<number, string>();

// The card's date of the last change, as toLocaleDateString() writes it.
export function cardDate(updatedAt: string): string {
  const date = new Date(updatedAt);
  // The formatter refuses what toLocaleDateString() writes as "Invalid Date".
  if (Number.isNaN(date.getTime())) return date.toLocaleDateString();
  const day = date.getFullYear() * 10_000 + date.getMonth() * 100 + date.getDate();
  let text = dayTexts.get(day);
  if (text === undefined) dayTexts.set(day, (text = localDate.format(date)));
  return text;
}

export function noteTime(time: string): string {
  return new Date(time).toLocaleString("en-US", {
    year: "numeric",
    month: "long",
    day: "numeric",
    hour: "2-digit",
    minute: "2-digit",
  });
}

// A change shows even within the minute of the creation, since the stored texts differ.
export function wasUpdated(note: Pick<Note, "created_at" | "updated_at">): boolean {
  return note.updated_at !== note.created_at;
}
