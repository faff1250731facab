import { StrictMode, type ReactNode } from "react";
import { createRoot } from "react-dom/client";
import "./styles/theme.css";

// What both pages do at start: mount their root.
export function mountApp(rootId: string, root: ReactNode): void {
  createRoot(document.getElementById(rootId)!).render(<StrictMode>{root}</StrictMode>);
}
