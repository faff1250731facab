import { invoke } from "./bridge";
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

export const shellService = {
  downloadDir: () => invoke<string>(operations.pathResolveDirectory, { directory: "download" }),
  createWindow: (label: string, options: WindowOptions) =>
    invoke<null>(operations.webviewCreateWindow, { options: { label, ...options } }),
  closeCurrentWindow: () => invoke<null>(operations.windowClose),
  startDragging: () => invoke<null>(operations.windowStartDragging),
  openUrl: (url: string) => invoke<null>(operations.openerOpenUrl, { url }),
};
