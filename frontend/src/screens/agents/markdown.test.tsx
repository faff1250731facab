// @vitest-environment jsdom
import { act, cleanup, render } from "@testing-library/react";
import { renderToStaticMarkup } from "react-dom/server";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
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

describe("MarkdownMessage while a reply streams", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("draws the newest text once for the chunks that came while it waited", () => {
    const { container, rerender } = render(<MarkdownMessage content="**a" />);
    expect(container.textContent).toBe("**a");
    rerender(<MarkdownMessage content="**ab" />);
    rerender(<MarkdownMessage content="**ab**" />);
    expect(container.textContent).toBe("**a");
    act(() => vi.advanceTimersByTime(0));
    expect(container.querySelector("strong")?.textContent).toBe("ab");
    expect(vi.getTimerCount()).toBe(0);
  });

  it("waits for nothing when the reply is taken away", () => {
    const { rerender, unmount } = render(<MarkdownMessage content="a" />);
    rerender(<MarkdownMessage content="ab" />);
    expect(vi.getTimerCount()).toBe(1);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });

  it("shows a finished reply at once", () => {
    expect(rendered("**done**").textContent).toBe("done");
    expect(vi.getTimerCount()).toBe(0);
  });
});

// Ordinary replies and the markup they give, kept as the reference for any change to the rules.
const ordinaryReplies: Record<string, string> = {
  plan: [
    "### Today's plan",
    "",
    "Here is what I found in your **notes** and *tasks*, with ~~old~~ updated items for the `quarterly report`:",
    "",
    "1. Finish the report",
    "4. Call the team about [the roadmap](https://example.com/road_map_2026)",
    "- Review pull requests",
    "- Reply to مرحبا بالعالم 👋",
    "",
    "```bash",
    "git log --oneline | head -5",
    "```",
    "Anything else? <b>Markup</b> stays text.",
  ].join("\n"),
  emphasis: "Here's **bold** and __bold__, *it* and _it_, ~~gone~~; ***both*** and **~~mixed~~** ~~**too**~~.",
  "emphasis across lines": "*one\ntwo*\n\n_three\n\nfour_ and **not\nbold**",
  "stars and underscores in words": "2*3*4 = 24, a ** b, snake_case_name and __init__.py, file_name_here",
  links: "[docs](https://example.com/a_b_c), [mail](mailto:a@b.example) [call](tel:+4912345) [ftp](ftp://x.example) [rel](notes/x)",
  "links with brackets and parentheses": "[a [b]](https://x.example/(1)) and [c](https://x.example/d) tail) [e]](https://x.example)",
  "link labels with emphasis": "[the *docs*](https://x.example/my_file_here.md) _now_ and **bold [link](https://x.example/**x**) inside**",
  "links on many lines": "[oops\n[ok](https://x.example)\n[a](b) [c](HTTPS://X.EXAMPLE/C)\n[no](close",
  headings: "# One\n## Two **bold**\n### Three [l](https://x.example)\n#### Four\n#NoBlank\n ## indented",
  lists: "- tea\n- milk *cold*\n-no blank\n - indented\n\n1. first\n2. second\n\ntext between\n\n7. third\n10. tenth\n2) paren\n3.no blank",
  "paragraph and line breaks": "a\n\n\nb\n\n\n\nc\nd\n",
  "carriage returns": "line one\r\nline two\r\n\r\npara\r\n- item\r\n",
  code: "Run:\n```bash\nnpm ci\nnpm test\n```\nthen `npm run build` and `**not bold**`; **bold** after.\n```\nno label\n```",
  "code between numbered items": "1. one\n`x`\n2. two\n```\ncode\n```\n3. three",
  "unclosed code": "```js\nlet a = 1; *not* closed",
  "inline code across lines": "see `a\nb` and `` empty `c`",
  "markup as text": `Use <div class="x"> & 'quotes' &amp; "double" <script>alert(1)</script>`,
  "right to left and emoji": "مرحبا **بالعالم** 👋 👩‍💻 _שלום_",
  empty: "",
  blanks: "   \n  ",
};

describe("MarkdownMessage on ordinary replies", () => {
  it.each(Object.entries(ordinaryReplies))("%s", (_name, content) => {
    expect(renderToStaticMarkup(<MarkdownMessage content={content} />)).toMatchSnapshot();
  });
});
