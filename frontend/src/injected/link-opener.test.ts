// @vitest-environment jsdom
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import source from "./link-opener.js?raw";
import { runInjected } from "./run-injected";

const invoke = vi.fn((_command: string, _args: unknown) => Promise.resolve<unknown>(null));
// The application's page; the test document cannot have its opaque origin, so it resolves its
// links against it by a base address.
const ownPage = "wexo://localhost/index.html";
const location = new URL(ownPage);
// What a listener after the rule sees; it then stops the navigation, which the test DOM lacks.
let seenPrevented: boolean | undefined;

beforeAll(() => {
  const base = document.createElement("base");
  base.href = ownPage;
  document.head.append(base);
  Object.defineProperty(window, "__wexo", { value: { invoke }, configurable: true });
  runInjected(source, undefined, { location });
  window.addEventListener("click", (event) => {
    seenPrevented = event.defaultPrevented;
    event.preventDefault();
  });
});

afterEach(() => {
  invoke.mockClear();
  seenPrevented = undefined;
  location.href = ownPage;
  document.body.replaceChildren();
});

type Click = MouseEventInit & { page?: string; inside?: boolean; handled?: boolean };

// Clicks a link of the given target and address, on the link or on a child of it.
function click(target: string, href: string | null, { page, inside, handled, ...init }: Click = {}) {
  if (page) location.href = page;
  const link = document.createElement("a");
  link.target = target;
  if (href !== null) link.setAttribute("href", href);
  const child = link.appendChild(document.createElement("span"));
  if (handled) link.addEventListener("click", (event) => event.preventDefault());
  document.body.append(link);
  (inside ? child : link).dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true, ...init }));
}

describe("the link opener's click rule", () => {
  it.each<[string, string, string, Click?]>([
    ["a new-window link", "_blank", "https://example.com/a?b=1#c"],
    ["a plain http link", "_blank", "http://example.com/"],
    ["a mail link", "_blank", "mailto:ann@example.com"],
    ["a phone link", "_blank", "tel:+4912345"],
    ["a link with Ctrl held", "", "https://example.com/ctrl", { ctrlKey: true }],
    ["a link with Shift held", "", "https://example.com/shift", { shiftKey: true }],
    ["a click on a link's child", "_blank", "https://example.com/child", { inside: true }],
    ["a link of another origin than an http page", "_blank", "https://other.example/", { page: "https://app.example/" }],
  ])("sends %s to the system's handler instead of the web view", (_, target, href, init) => {
    click(target, href, init);
    expect(invoke.mock.calls).toEqual([["plugin:opener.open_url", { url: new URL(href).href }]]);
    expect(seenPrevented).toBe(true);
  });

  it.each<[string, string, string | null, Click?]>([
    ["a link that opens in place", "", "https://example.com/"],
    ["a click with Alt held", "_blank", "https://example.com/", { altKey: true }],
    ["a click with Meta held", "_blank", "https://example.com/", { metaKey: true }],
    ["a click of another button", "_blank", "https://example.com/", { button: 1 }],
    ["a click the page handled", "_blank", "https://example.com/", { handled: true }],
    ["a link without an address", "_blank", null],
    ["a file link", "_blank", "file:///etc/hostname"],
    ["a script link", "_blank", "javascript:alert(1)"],
    ["an ftp link", "_blank", "ftp://example.com/file"],
    ["a link to the application's own page", "_blank", "wexo://localhost/recording-popup.html"],
    ["a relative link", "_blank", "/recording-popup.html"],
    ["a link of the http page's own origin", "_blank", "https://app.example/x", { page: "https://app.example/" }],
  ])("leaves %s to the web view", (_, target, href, init) => {
    click(target, href, init);
    expect(invoke).not.toHaveBeenCalled();
    expect(seenPrevented).toBe(init?.handled ?? false);
  });

  it("logs a refusal of the handler", async () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    invoke.mockRejectedValueOnce("Not allowed to open url x");
    click("_blank", "https://example.com/");
    await vi.waitFor(() => expect(logged).toHaveBeenCalledWith("Not allowed to open url x"));
    logged.mockRestore();
  });
});
