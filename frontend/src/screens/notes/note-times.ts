import type { Note } from "../../services/note.service";

// The card's date of the last change, in the web view's own locale.
export function cardDate(updatedAt: string): string {
  return new Date(updatedAt).toLocaleDateString();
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
