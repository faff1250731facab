const plainCard = "#FFFFFF";

// Every card gets dark texts: a plain card is white in the dark theme too, where the theme's
// light text would not show on it.
const cardTexts = { card: "#1F2937", content: "#374151", muted: "#4B5563" };

export interface CardLook {
  background: string;
  texts: typeof cardTexts;
}

export function cardLook(color: string | null): CardLook {
  return { background: color || plainCard, texts: cardTexts };
}

const shownTags = 2;

// The card shows the first two tags and counts the rest.
export function tagChips(tags: string[] | null): { shown: string[]; more: number } {
  const all = tags ?? [];
  return { shown: all.slice(0, shownTags), more: Math.max(0, all.length - shownTags) };
}

// What a screen reader says of a star button: the change it makes.
export const favoriteToggleLabel = (isFavorite: boolean): string =>
  isFavorite ? "Remove from favorites" : "Add to favorites";
