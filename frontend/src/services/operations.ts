// The shell operations the pages call, named as in the native grant tables.
export const operations = {
  eventListen: "plugin:event.listen",
  eventUnlisten: "plugin:event.unlisten",
  pathResolveDirectory: "plugin:path.resolve_directory",
  webviewCreateWindow: "plugin:webview.create_window",
  windowClose: "plugin:window.close",
  windowStartDragging: "plugin:window.start_dragging",
  openerOpenUrl: "plugin:opener.open_url",
} as const;
