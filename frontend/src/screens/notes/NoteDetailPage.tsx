import { ArrowLeft, Calendar, Palette, Star, Tag, Trash2 } from "lucide-react";
import { Button } from "../../components/ui/button";
import { mergeClasses } from "../../lib/merge-classes";
import { authService } from "../../services/auth.service";
import { noteService } from "../../services/note.service";
import { favoriteToggleLabel } from "./card-rules";
import { noteTime, wasUpdated } from "./note-times";
import { useNote } from "./use-note";

export interface NoteDetailPageProps {
  noteId: number;
  onBack: () => void;
}

export function NoteDetailPage({ noteId, onBack }: NoteDetailPageProps) {
  const { note, loading, error, setError, loadNote } = useNote(noteId);

  const toggleFavorite = async () => {
    const user = authService.signedInUser();
    if (!note || !user) return;
    try {
      await noteService.toggleFavorite(note.id, user.id);
      await loadNote();
    } catch (failure) {
      console.error("Failed to toggle favorite:", failure);
    }
  };

  const deleteNote = async () => {
    if (!note || !confirm("Are you sure you want to delete this note?")) return;
    const user = authService.signedInUser();
    if (!user) return;
    try {
      await noteService.deleteNote(note.id, user.id);
      onBack();
    } catch (failure) {
      console.error("Failed to delete note:", failure);
      setError("Failed to delete note");
    }
  };

  if (loading) {
    return (
      <div className="flex h-screen w-full items-center justify-center bg-white text-neutral-600 dark:bg-neutral-900 dark:text-neutral-400">
        Loading note...
      </div>
    );
  }

  if (error || !note) {
    return (
      <div className="flex h-screen w-full flex-col items-center justify-center bg-white dark:bg-neutral-900">
        <p className="mb-4 text-red-600 dark:text-red-400">{error || "Note not found"}</p>
        <Button variant="outline" onClick={onBack}>
          <ArrowLeft className="mr-2 size-4" />
          Go Back
        </Button>
      </div>
    );
  }

  return (
    <div className="flex h-screen w-full flex-col overflow-hidden bg-white dark:bg-neutral-900">
      <div className="border-b border-neutral-200 dark:border-neutral-700">
        <div className="mx-auto flex max-w-[56rem] items-center justify-between px-6 py-4">
          <Button
            variant="ghost"
            size="sm"
            onClick={onBack}
            className="text-neutral-600 hover:text-neutral-900 dark:text-neutral-400 dark:hover:text-white"
          >
            <ArrowLeft />
            Back to Notes
          </Button>
          <div className="flex items-center gap-2">
            <Button
              variant="ghost"
              size="sm"
              data-favorite-toggle
              aria-label={favoriteToggleLabel(note.is_favorite)}
              onClick={() => void toggleFavorite()}
            >
              {/* Colours on the icons: the page's plain button rules set the buttons' own text colour. */}
              <Star
                className={mergeClasses(
                  "size-4",
                  note.is_favorite ? "fill-current text-yellow-500" : "text-neutral-600 dark:text-neutral-400",
                )}
              />
            </Button>
            <Button
              variant="ghost"
              size="sm"
              data-delete-note
              aria-label="Delete note"
              onClick={() => void deleteNote()}
              className="group"
            >
              <Trash2 className="size-4 text-red-600 group-hover:text-red-700 dark:text-red-400 dark:group-hover:text-red-300" />
            </Button>
          </div>
        </div>
      </div>
      <div className="flex-1 overflow-y-auto">
        <div className="mx-auto max-w-[56rem] px-6 py-8">
          {note.color && (
            <div className="mb-4 flex items-center gap-2">
              <Palette className="size-4 text-neutral-500 dark:text-neutral-400" />
              <div
                data-note-swatch
                className="size-6 rounded-full border-2 border-neutral-300 dark:border-neutral-600"
                style={{ backgroundColor: note.color }}
              />
            </div>
          )}
          <h1 className="mb-6 text-4xl font-bold text-neutral-900 wrap-anywhere dark:text-white">{note.title}</h1>
          <div className="mb-8 flex flex-wrap gap-4 text-sm text-neutral-600 dark:text-neutral-400">
            <span className="flex items-center gap-1.5">
              <Calendar className="size-4" />
              Created {noteTime(note.created_at)}
            </span>
            {wasUpdated(note) && (
              <span className="flex items-center gap-1.5">
                <Calendar className="size-4" />
                Updated {noteTime(note.updated_at)}
              </span>
            )}
          </div>
          {note.tags && note.tags.length > 0 && (
            <div className="mb-8 flex items-center gap-2">
              <Tag className="size-4 text-neutral-500 dark:text-neutral-400" />
              <div className="flex flex-wrap gap-2">
                {note.tags.map((tag, index) => (
                  <span
                    key={index}
                    className="rounded-full bg-neutral-100 px-3 py-1 text-sm text-neutral-700 dark:bg-neutral-800 dark:text-neutral-300"
                  >
                    {tag}
                  </span>
                ))}
              </div>
            </div>
          )}
          {note.content ? (
            <div className="text-lg leading-relaxed whitespace-pre-wrap text-neutral-700 wrap-anywhere dark:text-neutral-300">
              {note.content}
            </div>
          ) : (
            <p className="text-neutral-500 italic dark:text-neutral-400">No content</p>
          )}
        </div>
      </div>
    </div>
  );
}
