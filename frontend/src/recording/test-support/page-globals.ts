import { AsyncLocalStorage } from "node:async_hooks";
import { vi } from "vitest";
import type { WexoBridge } from "../../services/bridge";

// The globals that the shipped page modules use (the shell's bridge, `localStorage`, `fetch`,
// alerts, timers, the page's events and clocks), each answered by the page whose script is
// running. Several simulated pages thus share one set of modules, as each page of the program
// has its own copy: what a page's script calls, and every continuation of it, reaches that
// page's own globals. Outside a page the real globals answer.

export interface PageGlobals {
  bridge: WexoBridge;
  storage: Storage;
  events: EventTarget;
  fetch(url: string, init?: RequestInit): Promise<Response>;
  alert(text: string): void;
  setTimer(fire: () => void, ms: number, repeat: boolean): number;
  clearTimer(id: number): void;
  now(): number;
  monotonic(): number;
}

const running = new AsyncLocalStorage<PageGlobals>();

// Runs the function as a script of the page: every call and continuation it starts stays the
// page's.
export const inPage = <T>(page: PageGlobals, work: () => T): T => running.run(page, work);

const page = () => running.getStore();

type Callback = (...args: unknown[]) => void;

function install() {
  const real = {
    setTimeout: globalThis.setTimeout,
    clearTimeout: globalThis.clearTimeout,
    setInterval: globalThis.setInterval,
    clearInterval: globalThis.clearInterval,
  };
  const timer = (repeat: boolean, realSet: typeof setTimeout) =>
    ((fire: Callback, ms = 0, ...args: unknown[]) => {
      const current = page();
      return current ? current.setTimer(() => fire(...args), ms, repeat) : realSet(fire, ms, ...args);
    }) as unknown as typeof setTimeout;
  const clear = (realClear: typeof clearTimeout) => (id: unknown) => {
    const current = page();
    if (current && typeof id === "number") current.clearTimer(id);
    else realClear(id as Parameters<typeof clearTimeout>[0]);
  };
  const realNow = Date.now.bind(Date);
  const realMonotonic = performance.now.bind(performance);
  vi.spyOn(Date, "now").mockImplementation(() => page()?.now() ?? realNow());
  vi.spyOn(performance, "now").mockImplementation(() => page()?.monotonic() ?? realMonotonic());
  const own = (name: string) => {
    throw new Error(`${name} is used outside a simulated page`);
  };
  const globals = {
    setTimeout: timer(false, real.setTimeout),
    setInterval: timer(true, real.setInterval as unknown as typeof setTimeout),
    clearTimeout: clear(real.clearTimeout),
    clearInterval: clear(real.clearInterval as typeof clearTimeout),
    fetch: (url: string, init?: RequestInit) => (page() ?? own("fetch")).fetch(String(url), init),
    alert: (text: string) => (page() ?? own("alert")).alert(String(text)),
    addEventListener: (type: string, listener: EventListener) =>
      (page() ?? own("addEventListener")).events.addEventListener(type, listener),
    removeEventListener: (type: string, listener: EventListener) =>
      page()?.events.removeEventListener(type, listener),
  };
  for (const [name, value] of Object.entries(globals)) vi.stubGlobal(name, value);
  vi.stubGlobal("window", {
    get __wexo() {
      return page()?.bridge;
    },
    get localStorage() {
      return (page() ?? own("localStorage")).storage;
    },
    ...globals,
  });
  Object.defineProperty(globalThis, "localStorage", {
    configurable: true,
    get: () => (page() ?? own("localStorage")).storage,
  });
}

install();
