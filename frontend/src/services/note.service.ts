import { invoke, type MessageResponse } from "./bridge";
import { authService } from "./auth.service";

// A note as the note commands answer it.
export interface Note {
  id: number;
  title: string;
  content: string | null;
  tags: string[] | null;
  is_favorite: boolean;
  is_archived: boolean;
  color: string | null;
  reminder_at: string | null;
  created_at: string;
  updated_at: string;
}

export interface CreateNoteRequest {
  title: string;
  content?: string;
  tags?: string[];
  color?: string;
  is_favorite?: boolean;
}

export interface UpdateNoteRequest {
  id: number;
  title?: string;
  content?: string;
  tags?: string[];
  is_favorite?: boolean;
  is_archived?: boolean;
  color?: string;
}

// Read at every call, so a new sign-in is used at once; null when signed out.
const token = () => authService.getToken();

// Refusals reach callers as the plain native text.
export const noteService = {
  getNotes: (userId: string) => invoke<Note[]>("get_notes", { token: token(), userId }),
  getNote: (noteId: number, userId: string) => invoke<Note>("get_note", { token: token(), noteId, userId }),
  createNote: (userId: string, request: CreateNoteRequest) =>
    invoke<Note>("create_note", { token: token(), userId, request }),
  updateNote: (userId: string, request: UpdateNoteRequest) =>
    invoke<Note>("update_note", { token: token(), userId, request }),
  deleteNote: (noteId: number, userId: string) =>
    invoke<MessageResponse>("delete_note", { token: token(), noteId, userId }),
  toggleFavorite: (noteId: number, userId: string) =>
    invoke<Note>("toggle_favorite", { token: token(), noteId, userId }),
};
