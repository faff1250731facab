import { invoke } from "./bridge";
import { listen, type UnlistenFn } from "./events";
import { operations } from "./operations";

// Options of a window created at run time; unset ones keep the shell's defaults.
export interface WindowOptions {
  url: string;
  title?: string;
  width?: number;
  height?: number;
  x?: number;
  y?: number;
  minWidth?: number;
  minHeight?: number;
  maxWidth?: number;
  maxHeight?: number;
  center?: boolean;
  resizable?: boolean;
  decorations?: boolean;
  transparent?: boolean;
  alwaysOnTop?: boolean;
  skipTaskbar?: boolean;
  shadow?: boolean;
  dragDrop?: boolean;
}

// A window's page as the shell knows it: no such window, its web process ended, or live.
export type PageState = "none" | "ended" | "live";

export const shellService = {
  downloadDir: () => invoke<string>(operations.pathResolveDirectory, { directory: "download" }),
  createWindow: (label: string, options: WindowOptions) =>
    invoke<null>(operations.webviewCreateWindow, { options: { label, ...options } }),
  closeCurrentWindow: () => invoke<null>(operations.windowClose),
  // The window manager asks to close this window: the handler ends what the page shows and
  // closes the window itself, or keeps it. Without a handler, or if the page does not take the
  // request at once, the shell closes the window.
  onCloseRequested: (handler: () => void): Promise<UnlistenFn> =>
    listen("close-requested", () => {
      void invoke<null>(operations.windowHoldClose).then(handler, (error) => {
        console.error("❌ Could not take the close request:", error);
        handler();
      });
    }),
  pageState: (label: string) => invoke<PageState>(operations.windowPageState, { label }),
  startDragging: () => invoke<null>(operations.windowStartDragging),
  openUrl: (url: string) => invoke<null>(operations.openerOpenUrl, { url }),
};
