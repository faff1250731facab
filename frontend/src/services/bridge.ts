// Page-side client of the invoke bridge that the shell injects as `window.__wexo`.

export type InvokeArgs = Record<string, unknown> | Uint8Array | ArrayBuffer;

// The answer of a command that reports only what it did.
export interface MessageResponse {
  message: string;
}

export interface EventMessage<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

export interface WexoBridge {
  invoke(command: string, args?: InvokeArgs): Promise<unknown>;
  registerCallback(fn: (message: unknown) => void): number;
  unregisterCallback(id: number): void;
  metadata: {
    windowLabel: string;
    settings: { agentBaseUrl: string; agentApiKey: string; githubApiBaseUrl: string };
  };
}

declare global {
  interface Window {
    __wexo?: WexoBridge;
  }
}

export function bridge(): WexoBridge {
  const found = globalThis.window?.__wexo;
  if (!found) throw "The shell bridge is not available";
  return found;
}

// A failure reaches callers as its plain text, whether the bridge rejected with a text or
// with an error object carrying it.
export function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  if (typeof error === "object" && error !== null && "message" in error) {
    return String((error as { message: unknown }).message);
  }
  return String(error);
}

export async function invoke<T = unknown>(command: string, args?: InvokeArgs): Promise<T> {
  try {
    return (await bridge().invoke(command, args)) as T;
  } catch (error) {
    throw errorText(error);
  }
}

export function currentWindowLabel(): string {
  return bridge().metadata.windowLabel;
}
