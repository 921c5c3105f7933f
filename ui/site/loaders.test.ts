import { beforeEach, describe, expect, it, vi } from 'vitest';
import { capturedPage } from './captured-pages';
import { fetchPage } from './fetch-page';
import {
  loadCoverImage,
  loadIssueImages,
  loadLatestCatalogue,
  loadPageContent,
  resolveParentSeries,
  searchCatalogue,
} from './loaders';
import { parsePage, prepareParser } from './page-parser';
import { tooLongMessage } from './parse-client';
import { parseIssueLinks, parseSeriesDetail, parseSeriesPage } from './series';

vi.mock('./fetch-page', () => ({ fetchPage: vi.fn() }));
vi.mock('./page-parser', async (importOriginal) => {
  const actual = await importOriginal<typeof import('./page-parser')>();
  return { ...actual, parsePage: vi.fn(actual.parsePage), prepareParser: vi.fn(actual.prepareParser) };
});
const fetchMock = vi.mocked(fetchPage);
const parseMock = vi.mocked(parsePage);
const prepareMock = vi.mocked(prepareParser);

const base = 'https://readallcomics.com/';

beforeEach(() => {
  fetchMock.mockReset();
  parseMock.mockClear();
});

describe('listing loaders', () => {
  it('loads the front page with one request to the base URL', async () => {
    fetchMock.mockResolvedValue(capturedPage('front-page'));
    const rows = await loadLatestCatalogue();
    expect(rows).toHaveLength(20);
    expect(fetchMock.mock.calls).toEqual([[base]]);
  });

  it.each([
    ['  night   &  day ', `${base}?story=night-%26-day&s=&type=comic`],
    ['night & day', `${base}?story=night-%26-day&s=&type=comic`],
    ['é', `${base}?story=%C3%A9&s=&type=comic`],
    ["\u00a0Bat\tman!*'()~_.", `${base}?story=Bat-man!*'()~_.&s=&type=comic`],
    ['a/b?c=d#e+f', `${base}?story=a%2Fb%3Fc%3Dd%23e%2Bf&s=&type=comic`],
    ['   ', `${base}?story=&s=&type=comic`],
    // A lone surrogate has no UTF-8 form; it is sent as U+FFFD instead of failing the search.
    ['x\ud800', `${base}?story=x%EF%BF%BD&s=&type=comic`],
    ['\udc00\ud83d\ude00\ud800y', `${base}?story=%EF%BF%BD%F0%9F%98%80%EF%BF%BDy&s=&type=comic`],
  ])('searches for %j with one request to %s', async (query, url) => {
    fetchMock.mockResolvedValue(
      '<ul class="list-story"><li><a href="https://readallcomics.com/category/a/">A</a></li></ul>',
    );
    await expect(searchCatalogue(query)).resolves.toEqual([{ link: 'category/a/', title: 'A' }]);
    expect(fetchMock.mock.calls).toEqual([[url]]);
  });
});

describe('page loaders', () => {
  it('fetch a series page once for its detail and its issues', async () => {
    fetchMock.mockResolvedValue(capturedPage('series-batman'));
    const content = await loadPageContent('category/batman/');
    expect(fetchMock.mock.calls).toEqual([[`${base}category/batman/`]]);
    expect(content.type).toBe('series');
    if (content.type !== 'series') return;
    expect(content.data).toEqual(parseSeriesDetail(capturedPage('series-batman')));
    expect(content.data).toEqual({
      ...parseSeriesPage(capturedPage('series-batman')),
      comics: parseIssueLinks(capturedPage('series-batman')),
    });
    expect(content.data.comics).toHaveLength(985);
  });

  it('read any other slug as an issue page', async () => {
    fetchMock.mockResolvedValue('<img src="logo.png"><img src="//img.test/1.jpg"><img src="/2.jpg">');
    await expect(loadPageContent('Category/x/')).resolves.toEqual({
      type: 'issue',
      data: { images: ['https://img.test/1.jpg', '/2.jpg'] },
    });
    expect(fetchMock.mock.calls).toEqual([[`${base}Category/x/`]]);
  });

  it('fetch an issue page once each for its images and its series', async () => {
    fetchMock.mockResolvedValue(capturedPage('issue-batman-v1-annual-001'));
    await expect(loadIssueImages('batman-v1-annual-001/')).resolves.toHaveLength(86);
    await expect(resolveParentSeries('batman-v1-annual-001/')).resolves.toEqual({
      slug: 'category/batman/',
      title: 'Batman',
    });
    expect(fetchMock.mock.calls).toEqual([[`${base}batman-v1-annual-001/`], [`${base}batman-v1-annual-001/`]]);
  });

  it('fetch a page once for its cover', async () => {
    fetchMock.mockResolvedValue('<img class="book-cover" src="https://a.test/c.jpg">');
    await expect(loadCoverImage('category/x/')).resolves.toBe('https://a.test/c.jpg');
    expect(fetchMock.mock.calls).toEqual([[`${base}category/x/`]]);
  });
});

// Every loader but the cover lookup, with what it was called with.
const failingLoaders: [string, () => Promise<unknown>][] = [
  ['loadLatestCatalogue', () => loadLatestCatalogue()],
  ['searchCatalogue', () => searchCatalogue('x')],
  ['loadPageContent of a series', () => loadPageContent('category/x/')],
  ['loadPageContent of an issue', () => loadPageContent('x-1/')],
  ['loadIssueImages', () => loadIssueImages('x')],
  ['resolveParentSeries', () => resolveParentSeries('x')],
];

describe('loader failures', () => {
  it.each(failingLoaders)('%s fails with the fetch error unchanged and parses nothing', async (_name, load) => {
    const failure = new Error('HTTP 503 Service Unavailable');
    fetchMock.mockRejectedValue(failure);
    await expect(load()).rejects.toBe(failure);
    expect(parseMock).not.toHaveBeenCalled();
  });

  it.each(failingLoaders)('%s readies the parser while fetching, lets it go after the hand-over', async (_, load) => {
    const events: string[] = [];
    const prepare = () => {
      events.push('prepare');
      return () => void events.push('given up');
    };
    prepareMock.mockImplementationOnce(prepare).mockImplementationOnce(prepare);
    parseMock.mockImplementationOnce(() => {
      events.push('parse');
      return Promise.reject(new Error('unreadable'));
    });
    fetchMock.mockRejectedValueOnce(new Error('HTTP 503 Service Unavailable'));
    await expect(load()).rejects.toThrow('HTTP 503 Service Unavailable');
    expect(events).toEqual(['prepare', 'given up']);

    events.length = 0;
    fetchMock.mockResolvedValueOnce('<p>x</p>');
    await expect(load()).rejects.toThrow('unreadable');
    expect(events).toEqual(['prepare', 'parse', 'given up']);
  });

  it.each(failingLoaders)('%s fails with the parser\'s message when the page cannot be read', async (_name, load) => {
    fetchMock.mockResolvedValue('<div>'.repeat(10));
    parseMock.mockRejectedValueOnce(new Error(tooLongMessage(10_000)));
    await expect(load()).rejects.toThrow(new Error(tooLongMessage(10_000)));
  });

  it.each(failingLoaders)('%s turns a parser that throws into an error of its own', async (_name, load) => {
    fetchMock.mockResolvedValue(undefined as unknown as string);
    const failure = await load().catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).not.toBe('');
  });

  it.each([
    ['a rejected fetch', () => Promise.reject(new Error('HTTP 404 Not Found'))],
    ['a fetch that throws at once', () => {
      throw new Error('Network Error');
    }],
    ['a fetch that rejects with a non-error', () => Promise.reject('gone')],
    ['a page that is not text', () => Promise.resolve(undefined as unknown as string)],
    ['a page without images', () => Promise.resolve('<p>Nothing</p>')],
  ])('loadCoverImage turns %s into the empty text', async (_name, fetchImpl) => {
    fetchMock.mockImplementation(fetchImpl);
    await expect(loadCoverImage('x')).resolves.toBe('');
  });

  it('loadCoverImage turns an unreadable page into the empty text', async () => {
    fetchMock.mockResolvedValue('<p>x</p>');
    parseMock.mockRejectedValueOnce(new Error(tooLongMessage(10_000)));
    await expect(loadCoverImage('x')).resolves.toBe('');
  });
});
