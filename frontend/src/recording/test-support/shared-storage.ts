export type WindowName = "main" | "popup";

export interface StorageClock {
  // The monotonic time now.
  mono(): number;
  // Storage refuses the window's write of the key (a full quota).
  refuses(window: WindowName, key: string, text: string): boolean;
  // The other window's copy changed: its page gets a `storage` event.
  changed(window: WindowName, key: string): void;
}

// One storage as the two windows see it, as the engine keeps it: a write shows in the other
// window's copy only, and only once `lagMs` have passed.
export class SharedStorage {
  readonly copies = { main: new Map<string, string>(), popup: new Map<string, string>() };
  private readonly inFlight: { to: WindowName; key: string; text: string | null; at: number }[] = [];
  private readonly areas: Record<WindowName, Storage>;

  constructor(
    private readonly clock: StorageClock,
    public lagMs: number,
  ) {
    this.areas = { main: this.area("main"), popup: this.area("popup") };
  }

  // The window's `localStorage`; a write that storage refuses throws as the engine's does.
  private area(name: WindowName): Storage {
    const change = (key: string, text: string | null) => {
      if (text !== null && this.clock.refuses(name, key, text)) {
        throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
      }
      const own = this.copies[name];
      if (text === null) own.delete(key);
      else own.set(key, text);
      this.inFlight.push({ to: name === "main" ? "popup" : "main", key, text, at: this.clock.mono() + this.lagMs });
    };
    const copy = () => this.copies[name];
    return {
      get length() {
        return copy().size;
      },
      key: (index) => [...copy().keys()][index] ?? null,
      getItem: (key) => copy().get(key) ?? null,
      setItem: (key, text) => change(key, String(text)),
      removeItem: (key) => change(key, null),
      clear: () => [...copy().keys()].forEach((key) => change(key, null)),
    };
  }

  areaOf(name: WindowName): Storage {
    return this.areas[name];
  }

  // When the next write in flight reaches the other copy, if any.
  nextDelivery = (): number | null => this.inFlight[0]?.at ?? null;

  deliver() {
    while (this.inFlight.length && this.inFlight[0].at <= this.clock.mono()) {
      const { to, key, text } = this.inFlight.shift()!;
      if (text === null) this.copies[to].delete(key);
      else this.copies[to].set(key, text);
      this.clock.changed(to, key);
    }
  }

  // The program ends: what was written is kept on disk, and both windows read it at the next
  // start.
  persist() {
    for (const { to, key, text } of this.inFlight.splice(0)) {
      if (text === null) this.copies[to].delete(key);
      else this.copies[to].set(key, text);
    }
    this.copies.popup = new Map(this.copies.main);
  }
}
