import { createContext, useContext, useState, type ReactNode } from "react";

export interface SidebarState {
  open: boolean;
  setOpen: (open: boolean) => void;
  animate: boolean;
}

const SidebarContext = createContext<SidebarState | undefined>(undefined);

export interface SidebarProviderProps {
  open?: boolean;
  setOpen?: (open: boolean) => void;
  animate?: boolean;
  children: ReactNode;
}

// Shares the open flag: the caller's when given, else one of its own.
export function SidebarProvider({ open, setOpen, animate = true, children }: SidebarProviderProps) {
  const [ownOpen, setOwnOpen] = useState(false);
  const shared: SidebarState = {
    open: open !== undefined && setOpen !== undefined ? open : ownOpen,
    setOpen: open !== undefined && setOpen !== undefined ? setOpen : setOwnOpen,
    animate,
  };
  return <SidebarContext.Provider value={shared}>{children}</SidebarContext.Provider>;
}

export function useSidebar(): SidebarState {
  const shared = useContext(SidebarContext);
  if (!shared) throw new Error("useSidebar must be used within a SidebarProvider");
  return shared;
}
