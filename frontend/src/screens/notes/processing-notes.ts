// The titles shown as placeholder cards: an insertion-ordered set, so equal titles share a card.
export function withTitle(titles: readonly string[], title: string): readonly string[] {
  return titles.includes(title) ? titles : [...titles, title];
}

export function withoutTitle(titles: readonly string[], title: string): readonly string[] {
  return titles.includes(title) ? titles.filter((kept) => kept !== title) : titles;
}
