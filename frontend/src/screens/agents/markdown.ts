// The chat's small markdown: a reply is cut into code and plain segments; plain segments are
// escaped and then rewritten by a fixed list of rules into markup.

export type Segment =
  | { kind: "fenced"; label: string; code: string }
  | { kind: "inline"; code: string }
  | { kind: "plain"; text: string };

// A fenced attempt reads on to the reply's end only from its last fence and an inline one stops
// at the next backtick, so the cut is linear in the reply.
const codePattern = /```([\s\S]*?)```|`([^`]+)`/g;

export function markdownSegments(text: string): Segment[] {
  const segments: Segment[] = [];
  let rest = 0;
  for (const match of text.matchAll(codePattern)) {
    segments.push({ kind: "plain", text: text.slice(rest, match.index) });
    if (match[1] !== undefined) {
      const [label, ...code] = match[1].split("\n");
      segments.push({ kind: "fenced", label: label.trim(), code: code.join("\n") });
    } else {
      segments.push({ kind: "inline", code: match[2] });
    }
    rest = match.index + match[0].length;
  }
  segments.push({ kind: "plain", text: text.slice(rest) });
  return segments;
}

// The placeholder marks stand for link targets while the other rules run; the escaping writes
// any such character of the reply itself as a reference, so a reply cannot forge one.
const targetOpen = "\uE000";
const targetClose = "\uE001";

const escapes: Record<string, string> = {
  "&": "&amp;",
  "<": "&lt;",
  ">": "&gt;",
  '"': "&quot;",
  "'": "&#39;",
  [targetOpen]: "&#xE000;",
  [targetClose]: "&#xE001;",
};

export function escapeMarkup(text: string): string {
  return text.replace(/[&<>"'\uE000\uE001]/g, (character) => escapes[character]);
}

// Rewrites each "[label](target)" of every line, the label running to the first `open` after
// it and the target to the first `close` after that, as the shortest match of
// \[([^\n]+?)\]\(([^\n]+?)\) would. When a "[" finds no such pair, no later "[" of its line
// can, so each line is read once.
function replaceLinks(text: string, open: string, close: string, link: (label: string, target: string) => string) {
  return text
    .split("\n")
    .map((line) => {
      let out = "";
      let from = 0;
      for (;;) {
        const start = line.indexOf("[", from);
        if (start < 0) break;
        const middle = line.indexOf(open, start + 2);
        if (middle < 0) break;
        const end = line.indexOf(close, middle + open.length + 1);
        if (end < 0) break;
        out += line.slice(from, start) + link(line.slice(start + 1, middle), line.slice(middle + open.length, end));
        from = end + close.length;
      }
      return out + line.slice(from);
    })
    .join("\n");
}

const allowedTarget = /^(https?:|mailto:|tel:)/i;

const headingClasses = "font-bold mt-4 mb-2 text-neutral-900 dark:text-white";
const markerClasses = "text-neutral-600 dark:text-neutral-400";
const strong = `<strong class="font-bold text-neutral-900 dark:text-white">$1</strong>`;

function listRow(marker: string, text: string, markerWeight = ""): string {
  return `<div class="flex gap-2 my-1"><span class="${markerClasses}${markerWeight}">${marker}</span><span>${text}</span></div>`;
}

export function renderPlainSegment(text: string): string {
  const targets: string[] = [];
  let html = replaceLinks(escapeMarkup(text), "](", ")", (label, target) => {
    targets.push(target);
    return `[${label}](${targetOpen}${targets.length - 1}${targetClose})`;
  });

  // Each pattern below ends an attempt within its line or at the next mark of its kind, and an
  // attempt that reads to the end of its line fails only after the line's last mark: each pass
  // is linear in the segment.
  html = html
    .replace(/^### ([^\n]+)$/gm, `<h3 class="text-lg ${headingClasses}">$1</h3>`)
    .replace(/^## ([^\n]+)$/gm, `<h2 class="text-xl ${headingClasses}">$1</h2>`)
    .replace(/^# ([^\n]+)$/gm, `<h1 class="text-2xl ${headingClasses}">$1</h1>`)
    .replace(/\*\*([^\n]+?)\*\*/g, strong)
    .replace(/__([^\n]+?)__/g, strong)
    .replace(/(?<!\*)\*([^*]+)\*(?!\*)/g, "<em>$1</em>")
    .replace(/(?<!_)_([^_]+)_(?!_)/g, "<em>$1</em>")
    .replace(/~~([^\n]+?)~~/g, `<del class="opacity-70">$1</del>`);
  html = replaceLinks(html, `](${targetOpen}`, `${targetClose})`, (label, index) => {
    // The target is still in its escaped form, so it cannot leave the attribute value.
    const target = targets[Number(index)];
    if (!allowedTarget.test(target)) return `[${label}](${target})`;
    return `<a href="${target}" target="_blank" rel="noopener noreferrer" class="text-blue-600 dark:text-blue-400 font-medium hover:underline">${label}</a>`;
  }).replace(/^- ([^\n]+)$/gm, (_, item: string) => listRow("•", item));

  let count = 0;
  html = html
    .replace(/^\d+\. ([^\n]+)$/gm, (_, item: string) => listRow(`${++count}.`, item, " font-medium"))
    .replace(/\n\n/g, `</p><p class="my-2">`)
    .replace(/\n/g, "<br>");

  return html.startsWith("<") ? html : `<p class="my-1">${html}</p>`;
}
