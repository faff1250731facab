// @vitest-environment jsdom
import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { markdownSegments } from "./markdown";
import { MarkdownMessage } from "./MarkdownMessage";

afterEach(cleanup);

// The rendered tree as tags and texts, classes left out: p(strong("b") " c").
function outline(node: Node): string {
  if (node.nodeType === Node.TEXT_NODE) return JSON.stringify(node.textContent);
  const element = node as Element;
  return `${element.tagName.toLowerCase()}(${[...element.childNodes].map(outline).join(" ")})`;
}

function rendered(content: string): HTMLElement {
  const { container } = render(<MarkdownMessage content={content} />);
  return container.querySelector<HTMLElement>(".markdown-content")!;
}

function shown(content: string): string {
  return [...rendered(content).childNodes].map(outline).join(" ");
}

const row = (marker: string, text: string) => `div(span(${JSON.stringify(marker)}) span(${JSON.stringify(text)}))`;

describe("markdownSegments", () => {
  it.each([
    { text: "```word```", segments: [{ kind: "fenced", label: "word", code: "" }] },
    { text: "```ts\nlet a;\nlet b;```", segments: [{ kind: "fenced", label: "ts", code: "let a;\nlet b;" }] },
    { text: "run `ls -l`", segments: [{ kind: "inline", code: "ls -l" }] },
    { text: "``` never closed", segments: [] },
    { text: "`a\nb`", segments: [{ kind: "inline", code: "a\nb" }] },
  ])("$text", ({ text, segments }) => {
    expect(markdownSegments(text).filter((segment) => segment.kind !== "plain")).toEqual(segments);
  });

  it("keeps the plain text around code, empty pieces included", () => {
    expect(markdownSegments("`a`b```c```")).toEqual([
      { kind: "plain", text: "" },
      { kind: "inline", code: "a" },
      { kind: "plain", text: "b" },
      { kind: "fenced", label: "c", code: "" },
      { kind: "plain", text: "" },
    ]);
  });
});

describe("MarkdownMessage", () => {
  it.each([
    { content: "### Three", tree: 'span(h3("Three"))' },
    { content: "## Two", tree: 'span(h2("Two"))' },
    { content: "# One", tree: 'span(h1("One"))' },
    { content: "#No blank", tree: 'span(p("#No blank"))' },
    { content: "a **b** __c__", tree: 'span(p("a " strong("b") " " strong("c")))' },
    { content: "a *b* _c_ **d*", tree: 'span(p("a " em("b") " " em("c") " **d*"))' },
    { content: "*one\ntwo*", tree: 'span(em("one" br() "two"))' },
    { content: "x ~~gone~~", tree: 'span(p("x " del("gone")))' },
    { content: "- tea\n- milk", tree: `span(${row("•", "tea")} br() ${row("•", "milk")})` },
    { content: "1. first\n5. second", tree: `span(${row("1.", "first")} br() ${row("2.", "second")})` },
    { content: "a\n\nb\nc", tree: 'span(p("a") p("b" br() "c"))' },
    { content: "", tree: "span(p())" },
    { content: `1 < 2 && 3 > "2" isn't <b>`, tree: `span(p(${JSON.stringify(`1 < 2 && 3 > "2" isn't <b>`)}))` },
    { content: "&lt;b&gt;", tree: 'span(p("&lt;b&gt;"))' },
    { content: "```word```", tree: 'span(p()) pre(div("word") code()) span(p())' },
    { content: "say `<b>hi</b>`", tree: 'span(p("say ")) code("<b>hi</b>") span(p())' },
    { content: "[a](ftp://x.example/f)", tree: 'span(p("[a](ftp://x.example/f)"))' },
    { content: "[a](javascript:alert(1))", tree: 'span(p("[a](javascript:alert(1))"))' },
    { content: "[a](notes_about_this)", tree: 'span(p("[a](notes_about_this)"))' },
  ])("$content", ({ content, tree }) => {
    expect(shown(content)).toBe(tree);
  });

  it.each([
    "https://example.com/a?b=1&c=2",
    "http://example.com/",
    "mailto:someone@example.com",
    "tel:+4912345",
    "https://example.com/my_file_name_here.md",
    "https://example.com/**bold**/~~x~~",
  ])("makes a link of %s that opens outside with the target as written", (target) => {
    const link = rendered(`see [the *docs*](${target}) _now_`).querySelector("a")!;
    expect(link.getAttribute("href")).toBe(target);
    expect(link.getAttribute("target")).toBe("_blank");
    expect(link.getAttribute("rel")).toBe("noopener noreferrer");
    expect(outline(link)).toBe('a("the " em("docs"))');
    expect(rendered(`[x](${target}) _now_`).querySelector("em")?.textContent).toBe("now");
  });
});

describe("MarkdownMessage keeps the agent's markup as text", () => {
  const allowedTags = new Set(["div", "span", "p", "h1", "h2", "h3", "strong", "em", "del", "a", "br", "pre", "code"]);
  const allowedAttributes = new Set(["class", "href", "target", "rel"]);

  it.each([
    "<script>alert(1)</script>",
    "<img src=x onerror=alert(1)>",
    '"><svg onload=alert(1)>',
    "<!-- hidden --> <iframe src=\"https://x.example\"></iframe>",
    "**<b onclick=alert(1)>bold</b>**",
    "# <style>body{display:none}</style>",
    "[<img src=x onerror=alert(1)>](https://x.example)",
    '[x](https://x.example/" onmouseover="alert(1)',
    "[x](https://x.example/'><img src=x onerror=alert(1)>)",
    "[x](javascript:alert(document.cookie))",
    "[x](data:text/html,<script>alert(1)</script>)",
    "[good](https://x.example) [bad](\uE0000\uE001)",
    "```html\n<script>alert(1)</script>\n```",
    "`<img src=x onerror=alert(1)>`",
  ])("%s", (content) => {
    const box = rendered(content);
    for (const element of box.querySelectorAll("*")) {
      expect(allowedTags).toContain(element.tagName.toLowerCase());
      for (const attribute of element.attributes) expect(allowedAttributes).toContain(attribute.name);
      if (element.tagName === "A") expect(element.getAttribute("href")).toMatch(/^https?:\/\/x\.example/);
    }
    const hrefs = [...box.querySelectorAll("a")].map((link) => link.getAttribute("href"));
    const visible = [box.textContent, ...hrefs].join("");
    const count = (text: string, character: string) => text.split(character).length - 1;
    for (const character of "<>") expect(count(visible, character)).toBe(count(content, character));
  });
});
