import { ContentArea } from "./ContentArea";
import { FloatingDock, type DockOption } from "./FloatingDock";
import { Logo, LogoIcon } from "./Logo";
import type { NavigationEntry } from "./navigation";
import { Sidebar, SidebarFrame } from "./sidebar/Sidebar";
import { SidebarLink } from "./sidebar/SidebarLink";
import { CreateNoteDialog } from "../screens/notes/CreateNoteDialog";
import type { View } from "./views";

export interface FrameState {
  view: View;
  selectedNote: number | null;
  sidebarOpen: boolean;
  dialogOpen: boolean;
  refreshCounter: number;
}

interface MainFrameProps {
  state: FrameState;
  entries: { main: NavigationEntry[]; bottom: NavigationEntry[] };
  dock: DockOption[];
  setSidebarOpen: (open: boolean) => void;
  setDialogOpen: (open: boolean) => void;
  selectNote: (noteId: number) => void;
  leaveNote: () => void;
  noteCreated: () => void;
  signInAgain: () => void;
}

const links = (entries: NavigationEntry[]) =>
  entries.map((entry) => <SidebarLink key={entry.label} link={entry} onClick={entry.action} />);

// The signed-in window: sidebar, one screen, the dock and the create-note dialog.
export function MainFrame({ state, entries, dock, ...actions }: MainFrameProps) {
  return (
    <div className="mx-auto flex h-screen w-full flex-1 flex-col overflow-hidden bg-gray-100 md:flex-row dark:bg-neutral-800">
      <Sidebar open={state.sidebarOpen} setOpen={actions.setSidebarOpen}>
        <SidebarFrame className="justify-between gap-10">
          <div className="flex flex-1 flex-col overflow-x-hidden overflow-y-auto">
            {state.sidebarOpen ? <Logo /> : <LogoIcon />}
            <div className="mt-8 flex flex-col gap-2">{links(entries.main)}</div>
          </div>
          <div className="flex flex-col gap-2">{links(entries.bottom)}</div>
        </SidebarFrame>
      </Sidebar>
      <ContentArea
        view={state.view}
        selectedNote={state.selectedNote}
        refreshCounter={state.refreshCounter}
        selectNote={actions.selectNote}
        leaveNote={actions.leaveNote}
        signInAgain={actions.signInAgain}
      />
      <FloatingDock options={dock} />
      <CreateNoteDialog
        open={state.dialogOpen}
        onOpenChange={actions.setDialogOpen}
        onNoteCreated={actions.noteCreated}
      />
    </div>
  );
}
