import { afterEach, describe, expect, it, vi } from "vitest";
import source from "./bridge.js?raw";
import { runInjected } from "./run-injected";

const key = "launch-key+/=";
const settings = {
  agentBaseUrl: "https://agent.example/api",
  agentApiKey: "agent-key",
  githubApiBaseUrl: "https://api.github.com",
};

type Bridge = {
  invoke(command: unknown, args?: unknown): Promise<unknown>;
  registerCallback(fn: (message: unknown) => void): number;
  unregisterCallback(id: number): void;
  runCallback(id: number, message: unknown): void;
  metadata: unknown;
};
type Page = { webkit?: unknown; fetch?: unknown; __wexo?: Bridge };

// A page of the given address whose message channel answers every call with `answer`: the
// reply is the answer's number, under which the shell serves its text once.
function page(
  address = "wexo://localhost/index.html",
  answer: (message: string) => Promise<string> = async () => '{"ok":true,"value":null}',
) {
  const kept = new Map<string, string>();
  const postMessage = vi.fn(async (message: string) => {
    const text = await answer(message);
    const number = kept.size + 7;
    kept.set(`/__wexo/answer/${number}`, text);
    return number;
  });
  const fetch = vi.fn(async (path: string) => {
    const text = kept.get(path);
    kept.delete(path);
    return { ok: text !== undefined, text: async () => text };
  });
  const window: Page = { webkit: { messageHandlers: { wexo: { postMessage } } }, fetch };
  runInjected(source, { key, windowLabel: "recording-popup", settings }, {
    window,
    location: new URL(address),
  });
  return { window, postMessage, fetch, bridge: window.__wexo! };
}

describe("the bridge script", () => {
  afterEach(() => vi.restoreAllMocks());

  const long = new Uint8Array(0x8000 * 2 + 7).map((_, i) => i);
  it.each([
    ["arguments", "get_notes", { token: "t", userId: "u" }, 'args\n"get_notes"\n{"token":"t","userId":"u"}'],
    ["no arguments", "greet", undefined, 'args\n"greet"\n{}'],
    ["arguments that write as nothing", "greet", () => "not JSON", 'args\n"greet"\n{}'],
    ["a command of several lines", 'say\n"hi"', {}, 'args\n"say\\n\\"hi\\""\n{}'],
    ["bytes", "c", new Uint8Array([0, 1, 255]), 'bytes\n"c"\nAAH/'],
    ["a view into bytes", "c", new Uint8Array([9, 0, 1, 255, 9]).subarray(1, 4), 'bytes\n"c"\nAAH/'],
    ["a buffer", "c", new Uint8Array([0, 1, 255]).buffer, 'bytes\n"c"\nAAH/'],
    ["bytes beyond one chunk", "c", long, `bytes\n"c"\n${Buffer.from(long).toString("base64")}`],
  ])("posts %s as the key and one line each for the kind, the command and the body", async (_, command, args, lines) => {
    const { bridge, postMessage } = page();
    await bridge.invoke(command, args);
    expect(postMessage).toHaveBeenCalledWith(`${key}\n${lines}`);
  });

  it.each([
    ["a value", async () => '{"ok":true,"value":[1,"a"]}', { value: [1, "a"] }],
    ["an error text", async () => '{"ok":false,"error":"Invalid token"}', { error: "Invalid token" }],
    ["a failed channel", () => Promise.reject(new Error("channel closed")), { error: "channel closed" }],
    [
      "a throwing channel",
      () => {
        throw new TypeError("no channel");
      },
      { error: "no channel" },
    ],
  ])("answers %s as the resolved value or the rejection's plain text", async (_, answer, expected) => {
    const { bridge } = page(undefined, answer);
    const settled = await bridge.invoke("c", {}).then((value) => ({ value }), (error) => ({ error }));
    expect(settled).toEqual(expected);
  });

  it("fetches each answer once by the number of its reply, and rejects one that is no longer there", async () => {
    const { bridge, fetch } = page(undefined, async (message) => `{"ok":true,"value":${message.split("\n")[2]}}`);
    await expect(Promise.all([bridge.invoke("a", {}), bridge.invoke("b", {})])).resolves.toEqual(["a", "b"]);
    expect(fetch.mock.calls.map(([path]) => path)).toEqual(["/__wexo/answer/7", "/__wexo/answer/8"]);
    fetch.mockResolvedValueOnce({ ok: false, text: async () => undefined });
    await expect(bridge.invoke("c", {})).rejects.toBe("The call's answer is no longer there");
  });

  it("rejects arguments that are no JSON with a text and posts nothing", async () => {
    const { bridge, postMessage } = page();
    await expect(bridge.invoke("greet", { name: 1n })).rejects.toEqual(expect.any(String));
    expect(postMessage).not.toHaveBeenCalled();
  });

  it("keeps using the functions it found, whatever the page replaces later", async () => {
    const { bridge, postMessage } = page();
    const replaced = vi.fn(() => "replaced");
    vi.spyOn(JSON, "stringify").mockImplementation(replaced);
    vi.spyOn(JSON, "parse").mockImplementation(replaced);
    vi.spyOn(globalThis, "btoa").mockImplementation(replaced);
    await expect(bridge.invoke("greet", new Uint8Array([1]))).resolves.toBeNull();
    await expect(bridge.invoke("greet", { name: "Ada" })).resolves.toBeNull();
    vi.restoreAllMocks();
    expect(replaced).not.toHaveBeenCalled();
    expect(postMessage.mock.calls).toEqual([[`${key}\nbytes\n"greet"\nAQ==`], [`${key}\nargs\n"greet"\n{"name":"Ada"}`]]);
  });

  it("defines a fixed, hidden, frozen window.__wexo whose metadata holds the label and settings", () => {
    const { window, bridge } = page();
    expect(Object.getOwnPropertyDescriptor(window, "__wexo")).toMatchObject({
      writable: false,
      configurable: false,
      enumerable: false,
    });
    expect(Object.keys(window)).toEqual(["webkit", "fetch"]);
    expect(bridge.metadata).toEqual({ windowLabel: "recording-popup", settings });
    expect(Object.isFrozen(bridge)).toBe(true);
    expect(Object.isFrozen(bridge.metadata)).toBe(true);
    expect(Object.isFrozen((bridge.metadata as { settings: object }).settings)).toBe(true);
    expect(JSON.stringify(bridge)).not.toContain(key);
    expect(Object.values(bridge).map(String).join("\n")).not.toContain(key);
  });

  it.each([
    "https://localhost/index.html",
    "http://localhost/index.html",
    "wexo://evil/index.html",
    "wexo://localhost:8080/index.html",
    "about:blank",
  ])("installs nothing on %s", (address) => {
    expect(page(address).window.__wexo).toBeUndefined();
  });

  it.each([
    ["no WebKit", {}],
    ["no message handler of the shell", { webkit: { messageHandlers: {} } }],
  ])("installs nothing with %s", (_, window: Page) => {
    runInjected(source, { key, windowLabel: "main", settings }, {
      window,
      location: new URL("wexo://localhost/index.html"),
    });
    expect(window.__wexo).toBeUndefined();
  });

  it("runs a registered callback with each message until it is unregistered", () => {
    const { bridge } = page();
    const seen: unknown[] = [];
    const first = bridge.registerCallback((message) => seen.push(["first", message]));
    const second = bridge.registerCallback((message) => seen.push(["second", message]));
    bridge.runCallback(first, 1);
    bridge.runCallback(second, 2);
    bridge.unregisterCallback(first);
    bridge.runCallback(first, 3);
    bridge.runCallback(99, 4);
    expect(first).not.toBe(second);
    expect(seen).toEqual([
      ["first", 1],
      ["second", 2],
    ]);
  });
});
