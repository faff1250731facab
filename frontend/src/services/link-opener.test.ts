import { describe, expect, it } from "vitest";
import { type ClickLike, externalLinkFor } from "./link-opener";

const page = "wexo://localhost/index.html";

function click(link: object | null, keys: Partial<ClickLike> = {}): ClickLike {
  return {
    defaultPrevented: false,
    button: 0,
    altKey: false,
    metaKey: false,
    ctrlKey: false,
    shiftKey: false,
    composedPath: () => [{ tagName: "SPAN" }, ...(link ? [link] : []), { tagName: "BODY" }],
    ...keys,
  };
}

const blank = (href: string) => ({ tagName: "A", href, target: "_blank" });

describe("externalLinkFor", () => {
  it.each([
    ["https link, target _blank", click(blank("https://example.com/a")), "https://example.com/a"],
    ["http link, target _blank", click(blank("http://example.com/")), "http://example.com/"],
    ["mailto link", click(blank("mailto:ann@example.com")), "mailto:ann@example.com"],
    ["tel link", click(blank("tel:+4912345")), "tel:+4912345"],
    [
      "same-window link with Ctrl",
      click({ tagName: "A", href: "https://example.com/" }, { ctrlKey: true }),
      "https://example.com/",
    ],
    [
      "same-window link with Shift",
      click({ tagName: "a", href: "https://example.com/" }, { shiftKey: true }),
      "https://example.com/",
    ],
    ["same-window link", click({ tagName: "A", href: "https://example.com/" }), null],
    ["Alt held", click(blank("https://example.com/"), { altKey: true }), null],
    ["Meta held", click(blank("https://example.com/"), { metaKey: true }), null],
    ["secondary button", click(blank("https://example.com/"), { button: 1 }), null],
    ["already handled", click(blank("https://example.com/"), { defaultPrevented: true }), null],
    ["no link on the path", click(null), null],
    ["link without address", click({ tagName: "A", href: "", target: "_blank" }), null],
    ["own origin", click(blank("wexo://localhost/recording-popup.html")), null],
    ["file scheme", click(blank("file:///etc/passwd")), null],
    ["javascript scheme", click(blank("javascript:alert(1)")), null],
  ])("%s", (_, event, expected) => {
    expect(externalLinkFor(event, page)).toBe(expected);
  });
});
