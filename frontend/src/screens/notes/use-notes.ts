import { useCallback, useState } from "react";
import { authService } from "../../services/auth.service";
import { type Note, noteService } from "../../services/note.service";

// The grid's notes: loading is true only until the first load of a mount ends, so later
// loads keep the grid on screen and replace the list when it arrives.
export function useNotes() {
  const [notes, setNotes] = useState<Note[]>([]);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState("");

  const loadNotes = useCallback(async () => {
    setError("");
    try {
      const user = authService.signedInUser();
      if (!user) {
        console.error("No user found");
        setError("User not authenticated");
        return;
      }
      console.log("Loading notes for user:", user.id);
      const list = await noteService.getNotes(user.id);
      console.log("Notes loaded:", list);
      setNotes(list);
    } catch (failure) {
      console.error("Failed to load notes:", failure);
      setError(failure instanceof Error ? failure.message : "Failed to load notes");
    } finally {
      setLoading(false);
    }
  }, []);

  const toggleFavorite = useCallback(
    async (noteId: number) => {
      const user = authService.signedInUser();
      if (!user) return;
      try {
        await noteService.toggleFavorite(noteId, user.id);
        await loadNotes();
      } catch (failure) {
        console.error("Failed to toggle favorite:", failure);
      }
    },
    [loadNotes],
  );

  return { notes, loading, error, loadNotes, toggleFavorite };
}
