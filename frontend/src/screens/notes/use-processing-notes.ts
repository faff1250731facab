import { useCallback, useState } from "react";
import { withoutTitle, withTitle } from "./processing-notes";

// The titles of recordings being turned into notes, shown as placeholder cards; the
// recording receiver drives them.
export function useProcessingNotes() {
  const [processingNotes, setProcessingNotes] = useState<readonly string[]>([]);
  const addProcessingNote = useCallback((title: string) => setProcessingNotes((titles) => withTitle(titles, title)), []);
  const removeProcessingNote = useCallback(
    (title: string) => setProcessingNotes((titles) => withoutTitle(titles, title)),
    [],
  );
  return { processingNotes, addProcessingNote, removeProcessingNote };
}
