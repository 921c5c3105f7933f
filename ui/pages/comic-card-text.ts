// What a card says: the meta line a sighted user reads, and the description a screen reader
// speaks after the card's name (its title).

/** The meta line as shown: its parts joined by " · ", or "—" when none is known. */
export function metaLine(parts: readonly string[]): string {
  return parts.length > 0 ? parts.join(' · ') : '—';
}

/**
 * Everything on a card but its title, in the order it is shown: badge, meta parts, tags. Commas
 * rather than the meta line's dots, since speech pauses at a comma and may spell a dot out.
 * The "—" of an empty meta line says nothing, so it is left out.
 */
export function cardDescription(badge: string, meta: readonly string[], tags: readonly string[]): string {
  return [badge, ...meta, ...tags].map((part) => part.trim()).filter((part) => part !== '').join(', ');
}
