import { Eye, FileText, House, LogOut, Puzzle, Settings, Sparkles, SquareCheckBig } from "lucide-react";
import type { ReactNode } from "react";
import type { DockOption } from "./FloatingDock";
import type { View } from "./views";

export interface NavigationEntry {
  label: string;
  href: string;
  icon: ReactNode;
  action: () => void;
}

const iconClass = "size-5 shrink-0 text-neutral-700 dark:text-neutral-200";

export function navigationEntries(showView: (view: View) => void, logout: () => void) {
  const entry = (label: string, icon: ReactNode, action: () => void): NavigationEntry => ({
    label,
    href: "#",
    icon,
    action,
  });
  return {
    main: [
      entry("Home", <House className={iconClass} />, () => showView("home")),
      entry("Agents", <Sparkles className={iconClass} />, () => showView("search")),
      entry("Extensions", <Puzzle className={iconClass} />, () => showView("extensions")),
      entry("Tasks", <SquareCheckBig className={iconClass} />, () => showView("tasks")),
    ],
    bottom: [
      entry("Settings", <Settings className={iconClass} />, () => showView("settings")),
      entry("Logout", <LogOut className={iconClass} />, logout),
    ],
  };
}

export function dockOptions(openPopup: () => void, createNote: () => void): DockOption[] {
  return [
    { label: "Open pop-up view", icon: <Eye className="size-4" />, action: openPopup },
    { label: "Create Note", icon: <FileText className="size-4" />, action: createNote },
  ];
}
