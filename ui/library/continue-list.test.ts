import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createContinueStore, parseContinueDocument, readLocalContinueList, type ContinueStore } from './continue-list';
import { installFakes } from './testing-fakes';
import type { ContinueEntry } from './types';

const T0 = '2026-12-15T12:00:00.000Z';
const T1 = '2026-12-15T12:05:30.250Z';
const localKey = 'inkvoyage_continue_v1';
const documentFile = 'continue-reading.json';

// Each test has a store of its own, as the app has one.
let loadContinueList: ContinueStore['load'];
let saveContinueList: ContinueStore['save'];
let upsertContinueEntry: ContinueStore['upsert'];

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date', 'setTimeout', 'clearTimeout'] });
  vi.setSystemTime(new Date(T0));
  ({ load: loadContinueList, save: saveContinueList, upsert: upsertContinueEntry } = createContinueStore());
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const entry = (n: number, extra: Partial<ContinueEntry> = {}): ContinueEntry => ({
  slug: `category/series-${n}/`,
  title: `Series ${n}`,
  updatedAt: `2026-12-0${n}T08:00:00.000Z`,
  ...extra,
});
const slugs = (list: ContinueEntry[]) => list.map((e) => e.slug);

describe('parseContinueDocument', () => {
  it.each([
    ['not JSON', '[{"slug":'],
    ['an object', '{"slug":"a","title":"A"}'],
    ['a text', '"[]"'],
    ['null', 'null'],
    ['an empty text', ''],
    ['1 MB of garbage', '\u00ff]['.repeat(350_000)],
    ['deeply nested arrays', '['.repeat(200_000) + ']'.repeat(200_000)],
  ])('reads %s as the empty list', (_name, text) => {
    expect(parseContinueDocument(text)).toEqual([]);
  });

  it('drops malformed elements one by one and normalises the rest', () => {
    const text = JSON.stringify([
      null,
      'category/x/',
      42,
      true,
      [],
      { slug: '  ', title: 'Blank slug' },
      { slug: 'category/no-title/' },
      { slug: 'category/obj/', title: { text: 'Object title' } },
      {
        title: ' Saga ',
        slug: ' category/saga/ ',
        img: '   ',
        publisher: null,
        lastIssueTitle: ' Saga #3 ',
        x: 1,
        updatedAt: ' not a date ',
      },
      { slug: 1602, title: false, updatedAt: T1, img: ' https://c/x.jpg ', publisher: ['Image'], lastIssueTitle: 7 },
    ]);
    const list = parseContinueDocument(text);
    expect(list).toEqual([
      { slug: 'category/saga/', title: 'Saga', updatedAt: ' not a date ', lastIssueTitle: 'Saga #3' },
      { slug: '1602', title: 'false', updatedAt: T1, img: 'https://c/x.jpg', lastIssueTitle: '7' },
    ]);
    expect(list.map((e) => Object.keys(e))).toEqual([
      ['slug', 'title', 'updatedAt', 'lastIssueTitle'],
      ['slug', 'title', 'updatedAt', 'img', 'lastIssueTitle'],
    ]);
  });

  it.each([
    ['missing', {}],
    ['empty', { updatedAt: '' }],
    ['a number', { updatedAt: 1765800000000 }],
    ['null', { updatedAt: null }],
  ])('gives an entry whose updatedAt is %s the load time, anew at each load', (_name, stamp) => {
    const text = JSON.stringify([{ slug: 'category/a/', title: 'A', ...stamp }]);
    expect(parseContinueDocument(text)[0]?.updatedAt).toBe(T0);
    vi.setSystemTime(new Date(T1));
    expect(parseContinueDocument(text)[0]?.updatedAt).toBe(T1);
  });

  it('keeps order, duplicates and every entry: no cap on read', () => {
    const seven = [1, 2, 3, 4, 5, 6, 7].map((n) => entry(n));
    const withDuplicate = [...seven, entry(2, { title: 'Again' })];
    expect(parseContinueDocument(JSON.stringify(withDuplicate))).toEqual(withDuplicate);
  });
});

describe('readLocalContinueList', () => {
  it('reads the local copy, and nothing when it is missing, empty or unreadable', () => {
    const { storage } = installFakes(false);
    expect(readLocalContinueList()).toEqual([]);
    storage.values.set(localKey, '');
    expect(readLocalContinueList()).toEqual([]);
    storage.values.set(localKey, JSON.stringify([entry(1)]));
    expect(readLocalContinueList()).toEqual([entry(1)]);
    storage.refuseReads = true;
    expect(readLocalContinueList()).toEqual([]);
  });
});

describe('loadContinueList', () => {
  it('outside the host reads the local copy and calls no command', async () => {
    const { storage } = installFakes(false);
    storage.values.set(localKey, JSON.stringify([entry(1), entry(2)]));
    await expect(loadContinueList()).resolves.toEqual([entry(1), entry(2)]);
  });

  it.each([
    ['no document yet', undefined, []],
    ['an empty document', '', []],
    ['a document that is not JSON', '[{"slug": "category/series-9/"', []],
    ['a document that is an object', '{}', []],
    ['a document with entries', JSON.stringify([entry(3)], null, 2), [entry(3)]],
  ])('inside the host takes %s over the local copy', async (_name, text, expected) => {
    const { storage, host } = installFakes(true);
    storage.values.set(localKey, JSON.stringify([entry(1), entry(2)]));
    if (text !== undefined) host.files.set(documentFile, text);
    await expect(loadContinueList()).resolves.toEqual(expected);
    expect(host.commands()).toEqual(['load_continue_reading']);
  });

  it.each([
    ['the load fails', (h: ReturnType<typeof installFakes>['host']) => h.failing.add('load_continue_reading')],
    ['the reply is not text', (h: ReturnType<typeof installFakes>['host']) => (h.loadReply = [])],
    ['the load is not answered within 10 s', (h: ReturnType<typeof installFakes>['host']) => h.holding.add('load_continue_reading')],
  ])('falls back to the local copy when %s', async (_name, breakHost) => {
    const { storage, host } = installFakes(true);
    storage.values.set(localKey, JSON.stringify([entry(1), entry(2)]));
    host.files.set(documentFile, JSON.stringify([entry(3)]));
    breakHost(host);
    const loaded = loadContinueList();
    await vi.advanceTimersByTimeAsync(10_000);
    await expect(loaded).resolves.toEqual([entry(1), entry(2)]);
    host.answerHeld();
  });
});

describe('saveContinueList', () => {
  it('writes the first five entries to both stores in their exact forms', async () => {
    const { storage, host } = installFakes(true);
    const list = [
      {
        lastIssueTitle: 'Astérix #1',
        publisher: 'Dargaud',
        img: 'https://c/a.jpg',
        updatedAt: T1,
        title: 'Astérix — 東京',
        slug: 'category/asterix/',
      },
      entry(2),
      entry(3),
      entry(4),
      entry(5),
      entry(6),
    ];
    await saveContinueList(list);
    expect(storage.values.get(localKey)).toBe(
      '[{"slug":"category/asterix/","title":"Astérix — 東京","updatedAt":"2026-12-15T12:05:30.250Z",' +
        '"img":"https://c/a.jpg","publisher":"Dargaud","lastIssueTitle":"Astérix #1"},' +
        [2, 3, 4, 5]
          .map((n) => `{"slug":"category/series-${n}/","title":"Series ${n}","updatedAt":"2026-12-0${n}T08:00:00.000Z"}`)
          .join(',') +
        ']',
    );
    expect(host.files.get(documentFile)).toBe(
      [
        '[',
        '  {',
        '    "slug": "category/asterix/",',
        '    "title": "Astérix — 東京",',
        '    "updatedAt": "2026-12-15T12:05:30.250Z",',
        '    "img": "https://c/a.jpg",',
        '    "publisher": "Dargaud",',
        '    "lastIssueTitle": "Astérix #1"',
        '  },',
        ...[2, 3, 4, 5].flatMap((n) => [
          '  {',
          `    "slug": "category/series-${n}/",`,
          `    "title": "Series ${n}",`,
          `    "updatedAt": "2026-12-0${n}T08:00:00.000Z"`,
          n === 5 ? '  }' : '  },',
        ]),
        ']',
      ].join('\n'),
    );
    expect(JSON.parse(host.files.get(documentFile) ?? '')).toEqual(JSON.parse(storage.values.get(localKey) ?? ''));
  });

  it('writes an empty list as []', async () => {
    const { storage, host } = installFakes(true);
    await saveContinueList([]);
    expect(storage.values.get(localKey)).toBe('[]');
    expect(host.files.get(documentFile)).toBe('[]');
  });

  it('rejects a refused local write before the document is written', async () => {
    const { storage, host } = installFakes(true);
    storage.refuseWrites = true;
    await expect(saveContinueList([entry(1)])).rejects.toThrow(/quota/);
    expect(host.calls).toEqual([]);
  });

  it('ignores a failed host save', async () => {
    const { storage, host } = installFakes(true);
    host.failing.add('save_continue_reading');
    await expect(saveContinueList([entry(1)])).resolves.toBeUndefined();
    expect(storage.values.get(localKey)).toBe(JSON.stringify([entry(1)]));
  });
});

describe('upsertContinueEntry', () => {
  it('writes the new entry first, in its own member order, and carried-over entries after it', async () => {
    const { storage, host } = installFakes(true);
    const carried = entry(1, { lastIssueTitle: 'Series 1 #4', img: 'https://c/1.jpg', publisher: 'DC' });
    host.files.set(documentFile, JSON.stringify([carried]));
    await upsertContinueEntry({
      slug: 'category/saga/',
      title: 'Saga',
      img: 'https://c/saga.jpg',
      publisher: 'Image',
      lastIssueTitle: 'Saga #3',
    });
    expect(host.files.get(documentFile)).toBe(
      [
        '[',
        '  {',
        '    "slug": "category/saga/",',
        '    "title": "Saga",',
        '    "img": "https://c/saga.jpg",',
        '    "publisher": "Image",',
        '    "updatedAt": "2026-12-15T12:00:00.000Z",',
        '    "lastIssueTitle": "Saga #3"',
        '  },',
        '  {',
        '    "slug": "category/series-1/",',
        '    "title": "Series 1",',
        '    "updatedAt": "2026-12-01T08:00:00.000Z",',
        '    "img": "https://c/1.jpg",',
        '    "publisher": "DC",',
        '    "lastIssueTitle": "Series 1 #4"',
        '  }',
        ']',
      ].join('\n'),
    );
    expect(storage.values.get(localKey)).toBe(
      '[{"slug":"category/saga/","title":"Saga","img":"https://c/saga.jpg","publisher":"Image",' +
        '"updatedAt":"2026-12-15T12:00:00.000Z","lastIssueTitle":"Saga #3"},' +
        '{"slug":"category/series-1/","title":"Series 1","updatedAt":"2026-12-01T08:00:00.000Z",' +
        '"img":"https://c/1.jpg","publisher":"DC","lastIssueTitle":"Series 1 #4"}]',
    );
  });

  it('stores the input unchanged, leaves out an empty lastIssueTitle, and carries nothing over', async () => {
    const { storage } = installFakes(false);
    storage.values.set(localKey, JSON.stringify([entry(1, { img: 'https://c/1.jpg', publisher: 'DC', lastIssueTitle: 'Old' })]));
    await upsertContinueEntry({ slug: 'category/series-1/', title: ' Series 1 ', lastIssueTitle: '', img: '' });
    expect(storage.values.get(localKey)).toBe(
      '[{"slug":"category/series-1/","title":" Series 1 ","img":"","updatedAt":"2026-12-15T12:00:00.000Z"}]',
    );
    expect(readLocalContinueList()).toEqual([{ slug: 'category/series-1/', title: 'Series 1', updatedAt: T0 }]);
  });

  it('moves an existing slug to the front with a new time, keeping the length', async () => {
    const { storage } = installFakes(false);
    storage.values.set(localKey, JSON.stringify([1, 2, 3, 4, 5].map((n) => entry(n))));
    await upsertContinueEntry({ slug: 'category/series-4/', title: 'Series 4', lastIssueTitle: 'Series 4 #2' });
    const list = readLocalContinueList();
    expect(slugs(list)).toEqual([4, 1, 2, 3, 5].map((n) => `category/series-${n}/`));
    expect(list[0]).toEqual({ ...entry(4), updatedAt: T0, lastIssueTitle: 'Series 4 #2' });
  });

  it.each([
    ['a sixth distinct slug pushes out the oldest', [1, 2, 3, 4, 5], {}, [9, 1, 2, 3, 4]],
    ['a seven-entry document keeps the first four others', [1, 2, 3, 4, 5, 6, 7], {}, [9, 1, 2, 3, 4]],
    ['replaceSlug removes both slugs', [1, 2, 3], { replaceSlug: 'category/series-2/' }, [9, 1, 3]],
    ['an empty replaceSlug removes nothing more', [1, 2], { replaceSlug: '' }, [9, 1, 2]],
    ['every duplicate of the slug goes', [9, 1, 9, 2], {}, [9, 1, 2]],
  ])('%s', async (_name, before, extra, after) => {
    const { storage, host } = installFakes(true);
    host.files.set(documentFile, JSON.stringify(before.map((n) => entry(n))));
    await upsertContinueEntry({ slug: 'category/series-9/', title: 'Series 9', ...extra });
    const list = await loadContinueList();
    expect(slugs(list)).toEqual(after.map((n) => `category/series-${n}/`));
    expect(list[0]?.updatedAt).toBe(T0);
    expect(readLocalContinueList()).toEqual(list);
    expect(storage.values.get(localKey)).toBe(JSON.stringify(list));
  });

  it('inside the host starts from the document, not the local copy', async () => {
    const { storage, host } = installFakes(true);
    storage.values.set(localKey, JSON.stringify([entry(1), entry(2)]));
    await upsertContinueEntry({ slug: 'category/series-3/', title: 'Series 3' });
    expect(host.commands()).toEqual(['load_continue_reading', 'save_continue_reading']);
    const expected = [{ slug: 'category/series-3/', title: 'Series 3', updatedAt: T0 }];
    expect(JSON.parse(host.files.get(documentFile) ?? '')).toEqual(expected);
    expect(JSON.parse(storage.values.get(localKey) ?? '')).toEqual(expected);
  });

  it('rejects with the refused local write and leaves the document alone', async () => {
    const { storage, host } = installFakes(true);
    const before = JSON.stringify([entry(1)], null, 2);
    host.files.set(documentFile, before);
    storage.refuseWrites = true;
    await expect(upsertContinueEntry({ slug: 'category/series-2/', title: 'Series 2' })).rejects.toThrow(/quota/);
    expect(host.commands()).toEqual(['load_continue_reading']);
    expect(host.files.get(documentFile)).toBe(before);
  });

  it.each([true, false])('keeps both entries when two upserts overlap (inside the host: %s)', async (insideHost) => {
    const { storage, host } = installFakes(insideHost);
    if (insideHost) host.files.set(documentFile, JSON.stringify([entry(1)]));
    else storage.values.set(localKey, JSON.stringify([entry(1)]));
    // The second record starts before the first has written anything.
    const first = upsertContinueEntry({ slug: 'category/series-2/', title: 'Series 2' });
    const second = upsertContinueEntry({ slug: 'category/series-3/', title: 'Series 3', lastIssueTitle: 'Series 3 #1' });
    await Promise.all([first, second]);
    const list = await loadContinueList();
    expect(slugs(list)).toEqual([3, 2, 1].map((n) => `category/series-${n}/`));
    expect(readLocalContinueList()).toEqual(list);
    if (insideHost) {
      expect(host.commands()).toEqual([
        'load_continue_reading',
        'save_continue_reading',
        'load_continue_reading',
        'save_continue_reading',
        'load_continue_reading',
      ]);
    }
  });

  it('runs a save that overlaps an upsert after it, on its own list', async () => {
    const { host } = installFakes(true);
    host.files.set(documentFile, JSON.stringify([entry(1)]));
    const upsert = upsertContinueEntry({ slug: 'category/series-2/', title: 'Series 2' });
    const save = saveContinueList([entry(5)]);
    await Promise.all([upsert, save]);
    expect(slugs(await loadContinueList())).toEqual(['category/series-5/']);
  });

  it('goes on with the next write after one fails', async () => {
    const { storage } = installFakes(false);
    vi.spyOn(storage, 'setItem').mockImplementationOnce(() => {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    });
    const refused = upsertContinueEntry({ slug: 'category/series-2/', title: 'Series 2' });
    const next = upsertContinueEntry({ slug: 'category/series-3/', title: 'Series 3' });
    await expect(refused).rejects.toThrow(/quota/);
    await expect(next).resolves.toBeUndefined();
    expect(slugs(readLocalContinueList())).toEqual(['category/series-3/']);
  });

  it('resolves when only the host save fails', async () => {
    const { storage, host } = installFakes(true);
    host.failing.add('save_continue_reading');
    await expect(upsertContinueEntry({ slug: 'category/series-2/', title: 'Series 2' })).resolves.toBeUndefined();
    expect(JSON.parse(storage.values.get(localKey) ?? '')).toEqual([
      { slug: 'category/series-2/', title: 'Series 2', updatedAt: T0 },
    ]);
  });
});

describe('a host that does not answer a save', () => {
  /** Lets pending promise callbacks run without moving the clock. */
  const flush = () => vi.advanceTimersByTimeAsync(0);

  it('holds the next record no longer than 10 s, which goes on from the local copy', async () => {
    const { storage, host } = installFakes(true);
    host.files.set(documentFile, JSON.stringify([entry(1)]));
    host.holding.add('save_continue_reading');
    const first = upsertContinueEntry({ slug: 'category/series-2/', title: 'Series 2' });
    const second = upsertContinueEntry({ slug: 'category/series-3/', title: 'Series 3' });
    await flush();
    // The local copy is written before the host is asked.
    expect(slugs(readLocalContinueList())).toEqual(['category/series-2/', 'category/series-1/']);
    await vi.advanceTimersByTimeAsync(9_999);
    expect(host.commands()).toEqual(['load_continue_reading', 'save_continue_reading']);
    await vi.advanceTimersByTimeAsync(1);
    await expect(first).resolves.toBeUndefined();
    await flush();
    // The document may not hold the first record yet: the second starts from the local copy.
    expect(host.commands()).toEqual(['load_continue_reading', 'save_continue_reading', 'save_continue_reading']);
    expect(slugs(readLocalContinueList())).toEqual([3, 2, 1].map((n) => `category/series-${n}/`));
    await vi.advanceTimersByTimeAsync(10_000);
    await expect(second).resolves.toBeUndefined();
    expect(slugs(await loadContinueList())).toEqual([3, 2, 1].map((n) => `category/series-${n}/`));
    expect(storage.values.get(localKey)).toBe(JSON.stringify(readLocalContinueList()));

    // Once the host answers the newest save, the document is the list again.
    host.holding.clear();
    host.answerHeld();
    await flush();
    expect(slugs(JSON.parse(host.files.get(documentFile) ?? ''))).toEqual([3, 2, 1].map((n) => `category/series-${n}/`));
    host.calls.length = 0;
    expect(slugs(await loadContinueList())).toEqual([3, 2, 1].map((n) => `category/series-${n}/`));
    expect(host.commands()).toEqual(['load_continue_reading']);
  });

  it('sends the newest document again when a save it stopped waiting for lands after a later one', async () => {
    const { host } = installFakes(true);
    host.holding.add('save_continue_reading');
    const first = upsertContinueEntry({ slug: 'category/series-1/', title: 'Series 1' });
    await vi.advanceTimersByTimeAsync(10_000);
    await first;
    host.holding.clear();
    await upsertContinueEntry({ slug: 'category/series-2/', title: 'Series 2' });
    const newest = host.files.get(documentFile);
    expect(slugs(JSON.parse(newest ?? ''))).toEqual(['category/series-2/', 'category/series-1/']);
    // The first save is carried out now, over the newer document; the list puts the newest back.
    host.answerHeld();
    await flush();
    expect(host.files.get(documentFile)).toBe(newest);
    expect(host.commands().filter((c) => c === 'save_continue_reading')).toHaveLength(3);
    expect(slugs(await loadContinueList())).toEqual(['category/series-2/', 'category/series-1/']);
  });

  it('leaves another store to read the document: what one store waits for is its own', async () => {
    const { storage, host } = installFakes(true);
    host.holding.add('save_continue_reading');
    const held = saveContinueList([entry(1)]);
    await vi.advanceTimersByTimeAsync(10_000);
    await held;
    host.files.set(documentFile, JSON.stringify([entry(4)]));
    // This store stopped waiting for its save, so its local copy is the list...
    expect(await loadContinueList()).toEqual([entry(1)]);
    // ...while a store of its own asks the host.
    expect(await createContinueStore().load()).toEqual([entry(4)]);
    expect(storage.values.get(localKey)).toBe(JSON.stringify([entry(1)]));
    host.answerHeld();
  });

  it('takes an answer that comes just within 10 s as an answer', async () => {
    const { host } = installFakes(true);
    host.holding.add('save_continue_reading');
    const saved = saveContinueList([entry(1)]);
    await vi.advanceTimersByTimeAsync(9_999);
    host.answerHeld();
    await saved;
    host.holding.clear();
    host.files.set(documentFile, JSON.stringify([entry(4)]));
    // The document is the list again, not the local copy.
    expect(await loadContinueList()).toEqual([entry(4)]);
    expect(host.commands()).toEqual(['save_continue_reading', 'load_continue_reading']);
  });
});
