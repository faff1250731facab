import type shell from "../shell-capabilities.json";

type Capability = (typeof shell.capabilities)[number];
type Granted<C> = C extends { operations: infer Names } ? keyof Names & string : never;

// A shell operation that some capability of the shell grants ("group.operation").
export type ShellOperation = Granted<Capability>;

// A page calls a shell operation as "plugin:" and its name; a name that no capability grants
// does not type-check.
const call = <Name extends ShellOperation>(name: Name) => `plugin:${name}` as const;

// The shell operations the pages call.
export const operations = {
  eventListen: call("event.listen"),
  eventUnlisten: call("event.unlisten"),
  pathResolveDirectory: call("path.resolve_directory"),
  webviewCreateWindow: call("webview.create_window"),
  windowClose: call("window.close"),
  windowHoldClose: call("window.hold_close"),
  windowPageState: call("window.page_state"),
  windowStartDragging: call("window.start_dragging"),
  openerOpenUrl: call("opener.open_url"),
} as const;
