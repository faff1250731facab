// @ts-check
// The page side of the invoke bridge, which the shell runs in every page before the page's own
// scripts, with this launch's key, the window's label and the page settings. It defines
// window.__wexo on the application's own origin only, holding the key in its closure.
/**
 * @param {{
 *   key: string,
 *   windowLabel: string,
 *   settings: import("../services/bridge").WexoBridge["metadata"]["settings"],
 * }} input
 */
(input) => {
  if (location.protocol !== "wexo:" || location.hostname !== "localhost" || location.port !== "" ||
      !window.webkit || !window.webkit.messageHandlers.wexo) return;
  // Everything a call uses is taken now, before a page script can replace it.
  const channel = window.webkit.messageHandlers.wexo;
  const post = channel.postMessage.bind(channel);
  const fetchAnswer = window.fetch.bind(window);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const PromiseType = Promise;
  const StringType = String;
  const ArrayBufferType = ArrayBuffer;
  const isView = ArrayBuffer.isView;
  const Bytes = Uint8Array;
  const toBase64 = btoa;
  const freeze = Object.freeze;
  const key = input.key;
  const { agentBaseUrl, agentApiKey, githubApiBaseUrl } = input.settings;
  const metadata = freeze({
    windowLabel: input.windowLabel,
    settings: freeze({ agentBaseUrl, agentApiKey, githubApiBaseUrl }),
  });
  /** @type {Map<number, (message: unknown) => void>} */
  const callbacks = new Map();
  let lastCallback = 0;
  /** @param {any} error */
  const text = (error) => StringType(error && error.message ? error.message : error);
  /** @param {Uint8Array} bytes */
  const base64 = (bytes) => {
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000)
      text += StringType.fromCharCode.apply(null, /** @type {any} */ (bytes.subarray(i, i + 0x8000)));
    return toBase64(text);
  };
  // One text of lines: the key, the kind of body, the command as JSON, the body. The page's
  // values become texts first; the key joins them last, as a primitive text through "+", so no
  // method a page defines can see it.
  /**
   * @param {unknown} command
   * @param {unknown} args
   */
  const message = (command, args) => {
    const name = stringify(StringType(command));
    if (args instanceof ArrayBufferType) args = new Bytes(args);
    if (isView(args)) {
      const bytes = base64(new Bytes(args.buffer, args.byteOffset, args.byteLength));
      return key + "\nbytes\n" + name + "\n" + bytes;
    }
    const body = stringify(args === undefined ? {} : args);
    return key + "\nargs\n" + name + "\n" + (body === undefined ? "{}" : body);
  };
  // A reply carries the number of the call's answer, which the page fetches from the shell as
  // the text of {ok, value} or {ok, error}.
  /** @param {unknown} number */
  const answerOf = (number) =>
    fetchAnswer("/__wexo/answer/" + StringType(number), { cache: "no-store" }).then((response) =>
      response.ok ? response.text() : PromiseType.reject("The call's answer is no longer there"));
  /**
   * @param {string} command
   * @param {unknown} [args]
   * @returns {Promise<unknown>}
   */
  const invoke = (command, args) => new PromiseType((resolve, reject) => {
    let sent;
    try { sent = post(message(command, args)); } catch (error) { reject(text(error)); return; }
    sent.then(answerOf).then((answer) => {
      const reply = parse(answer);
      if (reply.ok) resolve(reply.value); else reject(reply.error);
    }, (error) => reject(text(error)));
  });
  /** @param {(message: unknown) => void} fn */
  const registerCallback = (fn) => {
    const id = ++lastCallback;
    callbacks.set(id, fn);
    return id;
  };
  /** @param {number} id */
  const unregisterCallback = (id) => { callbacks.delete(id); };
  /**
   * @param {number} id
   * @param {unknown} message
   */
  const runCallback = (id, message) => {
    const fn = callbacks.get(id);
    if (fn) fn(message);
  };
  Object.defineProperty(window, "__wexo", {
    value: freeze({ invoke, registerCallback, unregisterCallback, runCallback, metadata }),
    writable: false, configurable: false, enumerable: false,
  });
}
