import { describe, expect, it } from "vitest";
import { markdownSegments, renderPlainSegment } from "./markdown";

// Replies made of one construct's worst case, started and never finished, over and over, after
// an optional head.
const pathological: [name: string, unit: string, head?: string][] = [
  ["links never closed", "[a]("],
  ["link openers", "["],
  ["link labels without targets", "[a]"],
  ["a link, then openers", "[a](https://x.example) [b"],
  ["bold never closed", "**a"],
  ["bold marks", "**"],
  ["underscore bold never closed", "__a"],
  ["italic never closed", "*a"],
  ["italic marks", "*"],
  ["italic before bold marks", "*a**"],
  ["underscore italic never closed", "_a"],
  ["strikethrough never closed", "~~a"],
  ["inline code", "`a"],
  ["inline code after a backtick", "``a"],
  ["backticks", "`"],
  ["a fence never closed", "`a", "```\n"],
  ["headings", "### a\n"],
  ["heading marks", "#"],
  ["bullets", "- a\n"],
  ["numbered items", "1. a\n"],
  ["digits", "1"],
  ["line feeds", "\n"],
  ["markup characters", "<&"],
];

function renderReply(text: string) {
  for (const segment of markdownSegments(text)) if (segment.kind === "plain") renderPlainSegment(segment.text);
}

// Processor time in milliseconds: time spent waiting for a processor on a loaded machine does
// not count.
function timed(run: () => void) {
  const started = process.cpuUsage();
  run();
  const { user, system } = process.cpuUsage(started);
  return (user + system) / 1000;
}

const repeated = (unit: string, head: string, length: number) =>
  (head + unit.repeat(Math.ceil(length / unit.length))).slice(0, length);

// One reply of `times` times `size` characters against `times` replies of `size`: the same text
// to read and the same markup to make. In step with the reply both take about as long (the
// collector's share of the long reply adds some tens of milliseconds); a quadratic rule takes
// `times` times as long for the one, a cubic rule `times` squared. The two are timed in turns, a
// few times, and the fastest of each kept, so that a busy moment does not count against either.
function measure(unit: string, head: string, size: number, times: number) {
  const part = repeated(unit, head, size);
  const whole = repeated(unit, head, size * times);
  let parts = Infinity;
  let one = Infinity;
  for (let attempt = 0; attempt < 5; attempt++) {
    parts = Math.min(
      parts,
      timed(() => {
        for (let count = 0; count < times; count++) renderReply(part);
      }),
    );
    one = Math.min(one, timed(() => renderReply(whole)));
    if (one < 3 * parts + 250 || one > 1000) break;
  }
  return { parts, one };
}

describe("the renderer's time grows in step with the reply", () => {
  // 10,000 characters first, so that a cubic rule fails in seconds rather than minutes.
  it.each(pathological)("%s", (_name, unit, head = "") => {
    renderReply(unit.repeat(100));
    for (const [size, times] of [[2_500, 4], [5_000, 10]]) {
      const { parts, one } = measure(unit, head, size, times);
      expect(one, JSON.stringify({ times, parts, one })).toBeLessThan(3 * parts + 250);
    }
  });
});
