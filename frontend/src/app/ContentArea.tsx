import { AgentsPage } from "../screens/agents/AgentsPage";
import { ExtensionsPage } from "../screens/extensions/ExtensionsPage";
import { HomePage } from "../screens/notes/HomePage";
import { NoteDetailPage } from "../screens/notes/NoteDetailPage";
import { SettingsPage } from "../screens/settings/SettingsPage";
import { TasksPage } from "../screens/tasks/TasksPage";
import { FailureBoundary } from "./FailureBoundary";
import { contentFor, type View } from "./views";

interface ContentAreaProps {
  view: View;
  selectedNote: number | null;
  refreshCounter: number;
  selectNote: (noteId: number) => void;
  leaveNote: () => void;
  signInAgain: () => void;
}

// Exactly one screen; the others are not mounted, so switching views starts a screen afresh. A
// screen that fails to draw leaves the frame usable, and choosing a view tries again.
export function ContentArea(props: ContentAreaProps) {
  const { view, selectedNote, refreshCounter, signInAgain } = props;
  return (
    <main className="flex min-h-0 min-w-0 flex-1 flex-col">
      <FailureBoundary resetKeys={[view, selectedNote, refreshCounter]} onSignInAgain={signInAgain}>
        {screenOf(props)}
      </FailureBoundary>
    </main>
  );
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
