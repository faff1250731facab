// Runs an injected script's text the way the shell does, as a function expression called with
// its input, with the page globals it reads (such as `window` and `location`) given in place of
// the test's own.
export function runInjected(source: string, input: unknown, globals: Record<string, unknown>): void {
  const names = Object.keys(globals);
  const script = new Function(...names, `return (${source}\n);`);
  script(...Object.values(globals))(input);
}
