const plainCard = "#FFFFFF";

export interface CardLook {
  background: string;
  // Fixed text colours of a coloured card; absent on a plain card, which keeps the theme's.
  texts?: { card: string; content: string; muted: string };
}

// Only the exact text "#FFFFFF" counts as plain besides no colour at all.
export function cardLook(color: string | null): CardLook {
  if (!color || color === plainCard) return { background: color || plainCard };
  return { background: color, texts: { card: "#1F2937", content: "#374151", muted: "#4B5563" } };
}

const shownTags = 2;

// The card shows the first two tags and counts the rest.
export function tagChips(tags: string[] | null): { shown: string[]; more: number } {
  const all = tags ?? [];
  return { shown: all.slice(0, shownTags), more: Math.max(0, all.length - shownTags) };
}
