import type { InvokeArgs, WexoBridge } from "./bridge";

const ownWindow = Symbol("fake bridge window");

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
  // Under jsdom the bridge joins the document's window; elsewhere it gets a window of its own.
  if (globalThis.window) globalThis.window.__wexo = fake;
  else (globalThis as { window?: unknown }).window = { __wexo: fake, [ownWindow]: true };
  return { calls, callbacks };
}

export function removeFakeBridge() {
  const host = globalThis as { window?: Window & { [ownWindow]?: true } };
  if (host.window?.[ownWindow]) delete host.window;
  else delete host.window?.__wexo;
}
