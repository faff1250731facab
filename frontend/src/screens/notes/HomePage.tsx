// Stands in for the notes grid until it is built.
export function HomePage(_props: { onNoteClick: (noteId: number) => void }) {
  return (
    <div className="flex flex-1 flex-col items-center justify-center text-muted-foreground">
      <h2 className="text-3xl font-bold">My Notes</h2>
      <p>No notes yet</p>
    </div>
  );
}
