import { FileText } from "lucide-react";
import { useEffect } from "react";
import { NoteCard } from "./NoteCard";
import { ProcessingNoteCard } from "./ProcessingNoteCard";
import { useNotes } from "./use-notes";
import { useRecordingReceiver } from "./useRecordingReceiver";

export interface HomePageProps {
  onNoteClick: (noteId: number) => void;
}

export function HomePage({ onNoteClick }: HomePageProps) {
  const { notes, loading, error, loadNotes, toggleFavorite } = useNotes();
  const { processingNotes, waitingNotes } = useRecordingReceiver(loadNotes);

  useEffect(() => {
    void loadNotes();
  }, [loadNotes]);

  if (loading) {
    return (
      <div className="flex h-screen w-full items-center justify-center bg-gray-50 text-neutral-600 dark:bg-neutral-900 dark:text-neutral-400">
        Loading notes...
      </div>
    );
  }

  // A failed load shows its failure alone: it never passes for an empty list.
  const empty = !error && notes.length === 0 && processingNotes.length === 0;
  return (
    <div className="flex h-screen w-full flex-col overflow-hidden bg-gradient-to-br from-neutral-50 to-neutral-100 dark:from-neutral-900 dark:to-neutral-950">
      <header className="border-b border-neutral-200/50 bg-white/80 px-8 py-6 backdrop-blur-sm dark:border-neutral-700/50 dark:bg-neutral-900/80">
        <div className="mx-auto max-w-[80rem]">
          <h1 className="text-3xl font-bold text-neutral-900 dark:text-white">My Notes</h1>
        </div>
      </header>
      <div className="flex-1 overflow-y-auto p-8">
        <div className="mx-auto max-w-[80rem]">
          {error && (
            <div className="mb-6 rounded-lg border border-red-200 bg-red-50 p-4 text-red-600 dark:border-red-800 dark:bg-red-900/20 dark:text-red-400">
              {error}
            </div>
          )}
          {empty ? (
            <div className="py-20 text-center">
              <div className="mx-auto mb-4 flex size-16 items-center justify-center rounded-full bg-neutral-200 dark:bg-neutral-800">
                <FileText className="size-8 text-neutral-400 dark:text-neutral-500" />
              </div>
              <p className="text-lg font-medium text-neutral-600 dark:text-neutral-400">No notes yet</p>
              <p className="mt-2 text-sm text-neutral-500">Click the + button to create your first note!</p>
            </div>
          ) : (
            <div className="grid grid-cols-1 gap-5 md:grid-cols-2 lg:grid-cols-3 xl:grid-cols-4">
              {processingNotes.map((title) => (
                <ProcessingNoteCard key={title} title={title} waiting={waitingNotes[title]} />
              ))}
              {notes.map((note) => (
                <NoteCard
                  key={note.id}
                  note={note}
                  onToggleFavorite={(noteId) => void toggleFavorite(noteId)}
                  onClick={() => onNoteClick(note.id)}
                />
              ))}
            </div>
          )}
        </div>
      </div>
    </div>
  );
}
