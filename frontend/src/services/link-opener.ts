import { shellService } from "./shell.service";

interface LinkLike {
  tagName?: string;
  href?: string;
  target?: string;
}

export interface ClickLike {
  defaultPrevented: boolean;
  button: number;
  altKey: boolean;
  metaKey: boolean;
  ctrlKey: boolean;
  shiftKey: boolean;
  composedPath(): unknown[];
}

const externalSchemes = new Set(["http:", "https:", "mailto:", "tel:"]);

// The address a click should hand to the system's handler, or null when the web view keeps it.
export function externalLinkFor(event: ClickLike, baseUrl: string): string | null {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return null;
  const link = event
    .composedPath()
    .find((node): node is LinkLike => (node as LinkLike | null)?.tagName?.toUpperCase() === "A");
  if (!link?.href) return null;
  if (link.target !== "_blank" && !event.ctrlKey && !event.shiftKey) return null;
  let address: URL;
  try {
    address = new URL(link.href, baseUrl);
  } catch {
    return null;
  }
  if (!externalSchemes.has(address.protocol)) return null;
  if (address.origin !== "null" && address.origin === new URL(baseUrl).origin) return null;
  return address.href;
}

// Listens in the bubbling phase so that a page's own handler may prevent the default first.
export function installLinkOpener(target: Document = document): void {
  target.addEventListener("click", (event) => {
    const url = externalLinkFor(event, target.baseURI);
    if (url === null) return;
    event.preventDefault();
    shellService.openUrl(url).catch((error) => console.error("Failed to open link:", error));
  });
}
