export type View = "home" | "search" | "extensions" | "tasks" | "settings";

export type Content = "note" | "settings" | "tasks" | "extensions" | "agents" | "home";

// A selected note wins over every view; "search" is the agent chat.
export function contentFor(view: View, selectedNote: number | null): Content {
  if (selectedNote !== null) return "note";
  switch (view) {
    case "settings":
      return "settings";
    case "tasks":
      return "tasks";
    case "extensions":
      return "extensions";
    case "search":
      return "agents";
    default:
      return "home";
  }
}
