// The least WebKit does to carry a command's answer to its page, the floor of bench/notes.mjs:
// one message to the window's reply handler, answered at once with the answer kept in memory.
// `__carry` makes `calls` calls one after another and answers their mean times in ms, from the
// post to the answer received and to the value the page uses: kind "text" answers a text that
// the page parses, as the program's bridge does ("c-string": the same text made another way);
// "json" a value that the native side parses.
window.__carry = async (kind, name, calls) => {
  let received = 0;
  let parsed = 0;
  for (let call = 0; call < calls; call++) {
    const start = performance.now();
    const answer = await window.webkit.messageHandlers.bare.postMessage(`${kind}\n${name}`);
    const got = performance.now();
    const value = kind === "json" ? answer : JSON.parse(answer);
    const end = performance.now();
    if (!value.ok || !Array.isArray(value.value)) throw new Error("the answer holds no list");
    received += got - start;
    parsed += end - start;
  }
  return { received: received / calls, parsed: parsed / calls };
};
