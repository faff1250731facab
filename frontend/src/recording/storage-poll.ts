// A poll of the shared storage that sleeps while there is nothing to look for: it runs `tick`
// every `intervalMs` while `busy()` holds after a tick. Another window's change of the storage (its
// `storage` event) is ticked at once, and wakes the poll when asleep, as `wake` does. So an idle
// page is not woken up every interval, and what the pop-up writes is taken without waiting.
export interface StoragePoll {
  wake(): void;
  stop(): void;
}

export function pollStorage(
  tick: () => void,
  busy: () => boolean,
  intervalMs: number,
  changes: EventTarget = window,
): StoragePoll {
  let timer: ReturnType<typeof setInterval> | undefined;
  let stopped = false;
  const run = () => {
    tick();
    if (busy()) return;
    clearInterval(timer);
    timer = undefined;
  };
  const wake = () => {
    if (stopped || timer !== undefined) return;
    timer = setInterval(run, intervalMs);
    run();
  };
  const changed = () => (timer === undefined ? wake() : run());
  changes.addEventListener("storage", changed);
  timer = setInterval(run, intervalMs);
  return {
    wake,
    stop() {
      stopped = true;
      changes.removeEventListener("storage", changed);
      clearInterval(timer);
      timer = undefined;
    },
  };
}
