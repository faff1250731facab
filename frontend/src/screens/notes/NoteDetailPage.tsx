// Stands in for the note view until it is built.
export function NoteDetailPage({ noteId, onBack }: { noteId: number; onBack: () => void }) {
  return (
    <div className="flex flex-1 flex-col items-center justify-center text-muted-foreground">
      <p>Note {noteId}</p>
      <button type="button" onClick={onBack}>
        Back
      </button>
    </div>
  );
}
