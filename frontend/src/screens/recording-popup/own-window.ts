import { currentWindowLabel } from "../../services/bridge";
import type { UnlistenFn } from "../../services/events";
import { shellService } from "../../services/shell.service";

// The pop-up's handle on its own window.
export interface OwnWindow {
  label: string;
  close: () => Promise<unknown>;
  startDragging: () => Promise<unknown>;
  onCloseRequested: (handler: () => void) => Promise<UnlistenFn>;
}

// Throws when the page has no shell bridge.
export function ownWindow(): OwnWindow {
  return {
    label: currentWindowLabel(),
    close: shellService.closeCurrentWindow,
    startDragging: shellService.startDragging,
    onCloseRequested: shellService.onCloseRequested,
  };
}

// Closes the window without waiting: through the stored handle, else through a new one.
export function closeOwnWindow(handle: OwnWindow | null) {
  if (handle) {
    handle.close().then(
      () => console.log("✅ Window closed successfully"),
      (error) => console.error("❌ Window close error:", error),
    );
    return;
  }
  try {
    ownWindow()
      .close()
      .then(
        () => console.log("✅ Window closed successfully"),
        (error) => console.error("❌ Error closing window:", error),
      );
  } catch (error) {
    console.error("❌ Error closing window:", error);
  }
}
