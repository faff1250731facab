import { useCallback, useEffect, useState } from "react";
import { authService } from "../../services/auth.service";
import { type Note, noteService } from "../../services/note.service";

// One note of the note view; loading is true only until the first load ends.
export function useNote(noteId: number) {
  const [note, setNote] = useState<Note | null>(null);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState("");

  const loadNote = useCallback(async () => {
    setError("");
    try {
      const user = authService.signedInUser();
      if (!user) {
        setError("User not authenticated");
        return;
      }
      setNote(await noteService.getNote(noteId, user.id));
    } catch (failure) {
      console.error("Failed to load note:", failure);
      setError(failure instanceof Error ? failure.message : "Failed to load note");
    } finally {
      setLoading(false);
    }
  }, [noteId]);

  useEffect(() => {
    void loadNote();
  }, [loadNote]);

  return { note, loading, error, setError, loadNote };
}
