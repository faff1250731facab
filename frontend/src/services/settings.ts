import { bridge } from "./bridge";

// Settings that the native side hands each page at start; never stored or logged by the pages.
export interface NativeSettings {
  agentBaseUrl: string;
  agentApiKey: string;
  githubApiBaseUrl: string;
}

const unset: NativeSettings = { agentBaseUrl: "", agentApiKey: "", githubApiBaseUrl: "" };

export function nativeSettings(): NativeSettings {
  try {
    const given = (bridge().metadata as { settings?: Partial<NativeSettings> }).settings;
    return { ...unset, ...given };
  } catch {
    return unset;
  }
}
