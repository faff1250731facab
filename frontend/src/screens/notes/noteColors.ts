// The create dialog's palette; the first entry is a new note's colour.
export const noteColors = [
  { name: "Gray", value: "#E5E7EB" },
  { name: "Red", value: "#FCA5A5" },
  { name: "Orange", value: "#FED7AA" },
  { name: "Yellow", value: "#FDE68A" },
  { name: "Green", value: "#BBF7D0" },
  { name: "Blue", value: "#BFDBFE" },
  { name: "Purple", value: "#DDD6FE" },
  { name: "Pink", value: "#FBCFE8" },
] as const;

export const defaultNoteColor: string = noteColors[0].value;
