import { invoke, isInsideHost } from '../host/bridge';
import { answerWithinLimit, unanswered } from './document-call-limit';
import {
  compactJson,
  indentedJson,
  isJsonObject,
  member,
  parseJson,
  trimmedText,
} from './json-format';
import { readLocal, writeLocal } from './local-storage';
import type { ContinueEntry, ContinueUpsert } from './types';

const continueKey = 'inkvoyage_continue_v1';
const maxEntries = 5;

function nowIso(): string {
  return new Date().toISOString();
}

/**
 * Document text as a list, elements without a usable slug or title dropped one by one. Duplicates
 * stay and there is no cap. Anything that is not a JSON array reads as empty; never throws.
 */
export function parseContinueDocument(text: string): ContinueEntry[] {
  const list = parseJson(text);
  if (!Array.isArray(list)) return [];
  const loadedAt = nowIso();
  const entries: ContinueEntry[] = [];
  for (const element of list) {
    if (!isJsonObject(element)) continue;
    const slug = trimmedText(member(element, 'slug'));
    const title = trimmedText(member(element, 'title'));
    if (!slug || !title) continue;
    const stamp = member(element, 'updatedAt');
    // An entry without its time shows the load time until it is written again.
    const updatedAt = typeof stamp === 'string' && stamp !== '' ? stamp : loadedAt;
    entries.push(
      carriedOver({
        slug,
        title,
        updatedAt,
        img: trimmedText(member(element, 'img')),
        publisher: trimmedText(member(element, 'publisher')),
        lastIssueTitle: trimmedText(member(element, 'lastIssueTitle')),
      }),
    );
  }
  return entries;
}

/** The list in the local copy; empty when there is none or the storage refuses to be read. */
export function readLocalContinueList(): ContinueEntry[] {
  const stored = readLocal(continueKey);
  return stored ? parseContinueDocument(stored) : [];
}

/** The continue-reading list as one store keeps it: reads, saves and upserts, in order. */
export interface ContinueStore {
  /**
   * The current list. Inside the host the document is authoritative, even when empty or
   * malformed; the local copy stands in only when the host cannot answer (a failed load, one
   * unanswered after the limit, or a save it has not answered yet). Never rejects.
   */
  load(): Promise<ContinueEntry[]>;
  /**
   * Stores the first five entries locally and then, inside the host, as the document. A refused
   * local write rejects before the document is touched; a failed host save is ignored. Runs after
   * every earlier save or upsert has ended.
   */
  save(list: ContinueEntry[]): Promise<void>;
  /**
   * Puts a fresh entry for `input.slug` at the front of the stored list, removing every entry of
   * that slug and of `replaceSlug`. Starts from storage, not from any list held in memory, once
   * every earlier save or upsert has ended, so overlapping upserts keep each other's entries.
   */
  upsert(input: ContinueUpsert): Promise<void>;
}

/** A store of the list; the app makes one, each test its own. */
export function createContinueStore(): ContinueStore {
  // Inside the host, saves whose answer the store stopped waiting for (see saveDocument) leave
  // the document possibly older than the local copy, which every save writes first. Until the
  // host answers the newest save, the local copy is the list.
  let documentBehind = false;
  // Writes of the list run one after another: an upsert reads the stored list and writes it
  // back, so two that overlapped would each start from the list before the other and one entry
  // would be lost. A failed write does not stop the chain, and a host call that goes unanswered
  // holds it no longer than the document call limit.
  let lastWrite: Promise<unknown> = Promise.resolve();
  let savesSent = 0;
  let newestDocument = '';

  const afterEarlierWrites = <T,>(write: () => Promise<T>): Promise<T> => {
    const next = lastWrite.then(write, write);
    lastWrite = next.catch(() => {});
    return next;
  };

  const load = async (): Promise<ContinueEntry[]> => {
    if (!isInsideHost() || documentBehind) return readLocalContinueList();
    let text: unknown;
    try {
      text = await answerWithinLimit(invoke('load_continue_reading'));
    } catch {
      return readLocalContinueList();
    }
    // Also when the host did not answer in time (`unanswered`).
    if (typeof text !== 'string') return readLocalContinueList();
    return parseContinueDocument(text === '' ? '[]' : text);
  };

  /**
   * Sends the document to the host and waits for the answer no longer than the limit. Never
   * rejects: the local copy already holds the list, and after a failed save the older document
   * stays until the next one. A save answered only after the limit may have landed after saves
   * sent later, so the newest document is then sent again, in its turn on the chain.
   */
  const saveDocument = async (json: string): Promise<void> => {
    const mine = ++savesSent;
    newestDocument = json;
    const saving = invoke('save_continue_reading', { json });
    let answer: unknown;
    try {
      answer = await answerWithinLimit(saving);
    } catch {
      return;
    }
    if (answer !== unanswered) {
      if (mine === savesSent) documentBehind = false;
      return;
    }
    documentBehind = true;
    saving.then(
      () => {
        if (mine === savesSent) documentBehind = false;
        else void afterEarlierWrites(() => saveDocument(newestDocument));
      },
      () => {},
    );
  };

  const writeBoth = async (entries: ContinueEntry[]): Promise<void> => {
    writeLocal(continueKey, compactJson(entries));
    if (!isInsideHost()) return;
    await saveDocument(indentedJson(entries));
  };

  const upsertNow = async (input: ContinueUpsert): Promise<void> => {
    // Written as given: the next load trims and checks it like any stored entry.
    const fresh: ContinueEntry = {
      slug: input.slug,
      title: input.title,
      ...(input.img != null ? { img: input.img } : {}),
      ...(input.publisher != null ? { publisher: input.publisher } : {}),
      updatedAt: nowIso(),
      ...(input.lastIssueTitle ? { lastIssueTitle: input.lastIssueTitle } : {}),
    };
    const current = await load();
    const replaced = input.replaceSlug || undefined;
    const others = current.filter((entry) => entry.slug !== input.slug && entry.slug !== replaced);
    await writeBoth([fresh, ...others.slice(0, maxEntries - 1).map(carriedOver)]);
  };

  return {
    load,
    save: (list) => {
      const entries = list.slice(0, maxEntries).map(carriedOver);
      return afterEarlierWrites(() => writeBoth(entries));
    },
    upsert: (input) => afterEarlierWrites(() => upsertNow(input)),
  };
}

// Entries already in the list are always written as slug, title, updatedAt, img, publisher,
// lastIssueTitle, with absent fields left out.
function carriedOver(entry: ContinueEntry): ContinueEntry {
  const stored: ContinueEntry = { slug: entry.slug, title: entry.title, updatedAt: entry.updatedAt };
  if (entry.img !== undefined) stored.img = entry.img;
  if (entry.publisher !== undefined) stored.publisher = entry.publisher;
  if (entry.lastIssueTitle !== undefined) stored.lastIssueTitle = entry.lastIssueTitle;
  return stored;
}
