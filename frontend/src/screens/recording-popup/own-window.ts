import { currentWindowLabel } from "../../services/bridge";
import { shellService } from "../../services/shell.service";

// The pop-up's handle on its own window.
export interface OwnWindow {
  label: string;
  close: () => Promise<unknown>;
  startDragging: () => Promise<unknown>;
}

// Throws when the page has no shell bridge.
export function ownWindow(): OwnWindow {
  return {
    label: currentWindowLabel(),
    close: shellService.closeCurrentWindow,
    startDragging: shellService.startDragging,
  };
}
