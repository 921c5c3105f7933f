import { compactJson, isJsonObject, member, parseJson, trimmedText } from './json-format';
import { readLocal, writeLocal } from './local-storage';
import type { FavouriteEntry } from './types';

const favouritesKey = 'comic_favs_v2';

/** One stored element as a favourite, or undefined when it lacks a usable title or link. */
export function normaliseFavourite(element: unknown): FavouriteEntry | undefined {
  if (!isJsonObject(element)) return undefined;
  const title = trimmedText(member(element, 'title'));
  const link = trimmedText(member(element, 'link'));
  if (!title || !link) return undefined;
  const img = trimmedText(member(element, 'img'));
  const stored = member(element, 'tags');
  const tags: string[] = [];
  if (Array.isArray(stored)) {
    for (const tag of stored) {
      const text = trimmedText(tag);
      if (text) tags.push(text);
    }
  }
  return img ? { title, link, img, tags } : { title, link, tags };
}

/** The saved series, oldest first. Anything unreadable loads as an empty list; never throws. */
export function loadFavourites(): FavouriteEntry[] {
  const stored = readLocal(favouritesKey);
  if (!stored) return [];
  const list = parseJson(stored);
  if (!Array.isArray(list)) return [];
  const entries: FavouriteEntry[] = [];
  for (const element of list) {
    const entry = normaliseFavourite(element);
    if (entry) entries.push(entry);
  }
  return entries;
}

/** Replaces the stored list with `list`. A full or refused storage throws to the caller. */
export function saveFavourites(list: FavouriteEntry[]): void {
  writeLocal(favouritesKey, compactJson(list.map(storedFavourite)));
}

/**
 * The list with the first entry of the same link removed, or, when there is none, with `entry`
 * appended at the end. The given list is left as it is.
 */
export function toggleFavourite(list: FavouriteEntry[], entry: FavouriteEntry): FavouriteEntry[] {
  const index = list.findIndex((saved) => saved.link === entry.link);
  if (index < 0) return [...list, entry];
  return [...list.slice(0, index), ...list.slice(index + 1)];
}

// Stored members are always written as title, link, img, tags, whatever order the entry was built in.
function storedFavourite({ title, link, img, tags }: FavouriteEntry): FavouriteEntry {
  return img === undefined ? { title, link, tags } : { title, link, img, tags };
}
