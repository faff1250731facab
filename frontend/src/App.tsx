import { StrictMode, type ReactNode } from "react";
import { createRoot } from "react-dom/client";
import { installLinkOpener } from "./services/link-opener";
import "./styles/theme.css";

// What both pages do at start: hand external links to the shell and mount their root.
export function mountApp(rootId: string, root: ReactNode): void {
  installLinkOpener();
  createRoot(document.getElementById(rootId)!).render(<StrictMode>{root}</StrictMode>);
}
