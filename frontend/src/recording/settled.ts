// Tells the notes grid of this page that the main window has settled a recording (its note is
// saved, or it failed for good), so that it drops the placeholder and loads the notes again.
type Listener = (noteTitle: string) => void;

const listeners = new Set<Listener>();

export function onRecordingSettled(listener: Listener): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

export function recordingSettled(noteTitle: string) {
  for (const listener of listeners) listener(noteTitle);
}
