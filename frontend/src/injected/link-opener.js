// @ts-check
// The link opener's click rule, which the shell runs in every page after the bridge: a primary
// click without Alt or Meta on a link that opens elsewhere (target "_blank", or Ctrl or Shift
// held) to an http, https, mailto or tel address of another origin goes to the system's
// handler instead of the web view. It listens on the window, bubbling, so it runs after the
// page's own handlers and leaves a click the page handled alone.
() => {
  if (!window.__wexo) return;
  const invoke = window.__wexo.invoke;
  const schemes = ["http:", "https:", "mailto:", "tel:"];
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = /** @type {HTMLAnchorElement | undefined} */ (
      event.composedPath().find((node) => node instanceof Element && node.tagName === "A"));
    if (!link || !link.href) return;
    if (link.target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try { url = new URL(link.href, location.href); } catch { return; }
    if (!schemes.includes(url.protocol)) return;
    if (url.origin !== "null" && url.origin === location.origin) return;
    event.preventDefault();
    invoke("plugin:opener.open_url", { url: url.href }).catch((error) => console.error(error));
  });
}
