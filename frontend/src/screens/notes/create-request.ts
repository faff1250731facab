import type { CreateNoteRequest } from "../../services/note.service";

export type CreateRequestResult = { request: CreateNoteRequest } | { error: string };

// The request carries no content key at all when the content is blank.
export function createRequest(title: string, content: string, color: string): CreateRequestResult {
  const trimmedTitle = title.trim();
  if (!trimmedTitle) return { error: "Title is required" };
  const trimmedContent = content.trim();
  return {
    request: { title: trimmedTitle, ...(trimmedContent ? { content: trimmedContent } : {}), color },
  };
}
