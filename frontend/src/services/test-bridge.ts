import type { InvokeArgs, WexoBridge } from "./bridge";

// A stand-in for the shell's injected bridge that records calls and answers from a script.
export function installFakeBridge(
  answer: (command: string, args?: InvokeArgs) => Promise<unknown>,
  windowLabel = "main",
  settings: WexoBridge["metadata"]["settings"] = {
    agentBaseUrl: "",
    agentApiKey: "",
    githubApiBaseUrl: "https://api.github.com",
  },
) {
  const calls: { command: string; args?: InvokeArgs }[] = [];
  const callbacks = new Map<number, (message: unknown) => void>();
  let nextId = 1;
  const fake: WexoBridge = {
    invoke: (command, args) => {
      calls.push({ command, args });
      return answer(command, args);
    },
    registerCallback: (fn) => {
      const id = nextId++;
      callbacks.set(id, fn);
      return id;
    },
    unregisterCallback: (id) => {
      callbacks.delete(id);
    },
    metadata: { windowLabel, settings },
  };
  (globalThis as { window?: unknown }).window = { __wexo: fake };
  return { calls, callbacks };
}

export function removeFakeBridge() {
  delete (globalThis as { window?: unknown }).window;
}
