import { AgentsPage } from "../screens/agents/AgentsPage";
import { ExtensionsPage } from "../screens/extensions/ExtensionsPage";
import { HomePage } from "../screens/notes/HomePage";
import { NoteDetailPage } from "../screens/notes/NoteDetailPage";
import { SettingsPage } from "../screens/settings/SettingsPage";
import { TasksPage } from "../screens/tasks/TasksPage";
import { contentFor, type View } from "./views";

interface ContentAreaProps {
  view: View;
  selectedNote: number | null;
  refreshCounter: number;
  selectNote: (noteId: number) => void;
  leaveNote: () => void;
}

// Exactly one screen; the others are not mounted, so switching views starts a screen afresh.
export function ContentArea(props: ContentAreaProps) {
  return <main className="flex min-h-0 min-w-0 flex-1 flex-col">{screenOf(props)}</main>;
}

function screenOf({ view, selectedNote, refreshCounter, selectNote, leaveNote }: ContentAreaProps) {
  switch (contentFor(view, selectedNote)) {
    case "note":
      return <NoteDetailPage noteId={selectedNote!} onBack={leaveNote} />;
    case "settings":
      return <SettingsPage />;
    case "tasks":
      return <TasksPage />;
    case "extensions":
      return <ExtensionsPage />;
    case "agents":
      return <AgentsPage />;
    case "home":
      return <HomePage key={refreshCounter} onNoteClick={selectNote} />;
  }
}
