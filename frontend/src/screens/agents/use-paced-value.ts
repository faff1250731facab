import { useEffect, useRef, useState } from "react";
import { flushSync } from "react-dom";

export interface Pacer {
  changed(): void;
  cancel(): void;
}

// Runs `draw` once for any number of changes: in the next task when the page is idle, else once
// as long again as the last drawing took has passed, so drawing never takes more than half of
// the page's time however fast the changes come.
export function drawingPacer(draw: () => void, clock = () => performance.now()): Pacer {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let readyAt = 0;
  const run = () => {
    timer = undefined;
    const started = clock();
    draw();
    const ended = clock();
    readyAt = ended + (ended - started);
  };
  return {
    changed() {
      if (timer === undefined) timer = setTimeout(run, Math.max(0, readyAt - clock()));
    },
    cancel() {
      clearTimeout(timer);
      timer = undefined;
    },
  };
}

// The value as last drawn: shown at once when first given, then drawn again as the pacer lets.
export function usePacedValue<T>(value: T): T {
  const [drawn, setDrawn] = useState(value);
  const newest = useRef(value);
  const pacer = useRef<Pacer>(undefined);
  pacer.current ??= drawingPacer(() => flushSync(() => setDrawn(newest.current)));

  useEffect(() => {
    newest.current = value;
    if (!Object.is(value, drawn)) pacer.current!.changed();
  }, [value, drawn]);
  useEffect(() => () => pacer.current!.cancel(), []);

  return drawn;
}
