// @vitest-environment jsdom
import { cleanup, fireEvent, render } from '@testing-library/preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ReaderViewProps } from './reader-props';
import { eagerPageCount, keepMargin, nearMargin } from './reader-pages';
import { ReaderView } from './reader-view';

/**
 * Stands in for the browser's IntersectionObserver; tests say which page blocks are inside its
 * margin. The reader has two: one that loads pages (`near`), one that lets them go (`keep`).
 */
class FakeObserver {
  static all: FakeObserver[] = [];
  observed = new Set<Element>();
  disconnected = false;
  constructor(
    readonly callback: IntersectionObserverCallback,
    readonly options: IntersectionObserverInit = {},
  ) {
    FakeObserver.all.push(this);
  }
  observe(target: Element) {
    this.observed.add(target);
  }
  unobserve(target: Element) {
    this.observed.delete(target);
  }
  disconnect() {
    this.disconnected = true;
    this.observed.clear();
  }
  /** Reports the given page numbers as inside (or outside) this observer's margin. */
  report(inside: boolean, ...pages: number[]) {
    const entries = [...this.observed]
      .filter((el) => pages.includes(Number(el.getAttribute('data-page'))))
      .map((target) => ({ target, isIntersecting: inside }) as unknown as IntersectionObserverEntry);
    act(() => this.callback(entries, this as unknown as IntersectionObserver));
  }
}

const live = () => FakeObserver.all.filter((o) => !o.disconnected);
const near = () => live().find((o) => o.options.rootMargin === nearMargin)!;
const keep = () => live().find((o) => o.options.rootMargin === keepMargin)!;

const pages = (n: number, tag = '') => Array.from({ length: n }, (_, i) => `https://img.example/p${i + 1}.jpg${tag}`);

function props(overrides: Partial<ReaderViewProps> = {}): ReaderViewProps {
  return {
    title: 'Forty Winks 001',
    images: pages(40),
    slug: 'forty-winks-001',
    onBack: vi.fn(),
    onRecordRead: vi.fn(),
    ...overrides,
  };
}

const images = (container: Element) => [...container.querySelectorAll<HTMLImageElement>('.reader-page-inner > img')];
const requested = (container: Element) =>
  images(container).flatMap((img, i) => (img.hasAttribute('src') ? [i + 1] : []));
const frames = (container: Element) => [...container.querySelectorAll<HTMLElement>('.reader-page-inner')];
const ratios = (container: Element) => frames(container).map((frame) => frame.style.aspectRatio || null);

/** The image of page `n` arrives with the given natural size. */
function arrive(container: Element, n: number, width = 1988, height = 3056) {
  const img = images(container)[n - 1]!;
  Object.defineProperty(img, 'naturalWidth', { value: width, configurable: true });
  Object.defineProperty(img, 'naturalHeight', { value: height, configurable: true });
  fireEvent.load(img);
}

beforeEach(() => {
  FakeObserver.all = [];
  vi.stubGlobal('IntersectionObserver', FakeObserver);
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('ReaderView page loading', () => {
  it('requests the first three pages at once and each later one as it comes near', () => {
    const { container } = render(<ReaderView {...props()} />);
    expect(eagerPageCount).toBe(3);
    expect(requested(container)).toEqual([1, 2, 3]);
    expect(images(container).every((img) => img.getAttribute('loading') === null)).toBe(true);

    const scroll = container.querySelector('.reader-scroll');
    expect(near().options.root).toBe(scroll);
    expect(keep().options.root).toBe(scroll);
    expect(near().observed.size).toBe(40);
    expect(keep().observed.size).toBe(40);

    near().report(true, 4, 5);
    expect(requested(container)).toEqual([1, 2, 3, 4, 5]);
    expect(images(container)[3]?.getAttribute('src')).toBe('https://img.example/p4.jpg');
    near().report(false, 4, 5);
    keep().report(false, 6, 7, 8);
    expect(requested(container)).toEqual([1, 2, 3, 4, 5]);

    near().report(true, 40);
    expect(requested(container)).toEqual([1, 2, 3, 4, 5, 40]);
  });

  it('gives the image of a page that went far away back, keeping its height, and loads it again when near', () => {
    const { container } = render(<ReaderView {...props()} />);
    keep().report(true, 1, 2, 3, 4, 5, 6);
    near().report(true, 4, 5);
    for (const n of [1, 2, 3, 4]) arrive(container, n);
    arrive(container, 5, 1000, 1400);

    // The reader scrolled on: pages 1 to 4 left the keeping distance, page 5 is still inside it.
    keep().report(false, 1, 2, 3, 4);
    expect(requested(container)).toEqual([5]);
    expect(ratios(container).slice(0, 6)).toEqual([
      '1988 / 3056',
      '1988 / 3056',
      '1988 / 3056',
      '1988 / 3056',
      '1000 / 1400',
      '1988 / 3056',
    ]);
    // Nothing else of the page changes.
    expect(images(container).map((img) => img.alt)).toEqual(pages(40).map((_, i) => `Page ${i + 1}`));

    // Back up: page 4 comes near again and loads, with the same box.
    keep().report(true, 4);
    near().report(true, 4);
    expect(requested(container)).toEqual([4, 5]);
    expect(images(container)[3]?.getAttribute('src')).toBe('https://img.example/p4.jpg');
    expect(ratios(container)[3]).toBe('1988 / 3056');
  });

  it('keeps the opening pages until the reader has been near them, even when they start out far', () => {
    const { container } = render(<ReaderView {...props()} />);
    // A short scroll area: page 3 starts beyond the keeping distance.
    keep().report(true, 1, 2);
    keep().report(false, 3, 4, 5);
    expect(requested(container)).toEqual([1, 2, 3]);
    keep().report(true, 3);
    keep().report(false, 1, 2, 3);
    expect(requested(container)).toEqual([]);
  });

  it('reserves the first arrived page’s proportions for pages not seen yet, and the comic-page shape before', () => {
    const { container } = render(<ReaderView {...props({ images: pages(5) })} />);
    expect(ratios(container)).toEqual([null, null, null, null, null]);
    arrive(container, 2, 1600, 2400);
    expect(ratios(container)).toEqual([
      '1600 / 2400',
      '1600 / 2400',
      '1600 / 2400',
      '1600 / 2400',
      '1600 / 2400',
    ]);
    arrive(container, 1, 1988, 3056);
    expect(ratios(container).slice(0, 3)).toEqual(['1988 / 3056', '1600 / 2400', '1600 / 2400']);
  });

  it('never asks again for a page whose image failed, however far the reader goes', () => {
    const { container } = render(<ReaderView {...props()} />);
    keep().report(true, 1, 2, 3, 4);
    near().report(true, 4);
    fireEvent.error(images(container)[3]!);
    keep().report(false, 1, 2, 3, 4);
    expect(requested(container)).toEqual([4]);
    expect(ratios(container)[3]).toBeNull();
  });

  it('gives a failed page a block of its own, never another page’s proportions', () => {
    const { container } = render(<ReaderView {...props({ images: pages(3) })} />);
    arrive(container, 1, 900, 30000);
    fireEvent.error(images(container)[1]!);
    expect(ratios(container)).toEqual(['900 / 30000', null, '900 / 30000']);
    expect(frames(container).map((frame) => frame.hasAttribute('data-failed'))).toEqual([false, true, false]);
  });

  it('gives every image back when the reader closes or opens another issue', () => {
    const { container, rerender, unmount } = render(<ReaderView {...props()} />);
    near().report(true, 4, 5);
    const first = images(container);
    expect(first.filter((img) => img.getAttribute('src'))).toHaveLength(5);

    rerender(<ReaderView {...props({ slug: 'forty-winks-002', images: pages(10, '?b') })} />);
    expect(first.every((img) => !img.hasAttribute('src'))).toBe(true);
    expect(FakeObserver.all.filter((o) => o.disconnected)).toHaveLength(2);
    expect(requested(container)).toEqual([1, 2, 3]);
    expect(images(container)[0]?.getAttribute('src')).toBe('https://img.example/p1.jpg?b');
    expect(near().observed.size).toBe(10);

    const second = images(container);
    unmount();
    expect(second.every((img) => !img.hasAttribute('src'))).toBe(true);
  });

  it('asks for a plain-http page over https, and never for one on the user’s machine: that page shows as failed', () => {
    const written = [
      'http://img.example/p1.jpg',
      'https://127.0.0.1:8080/p2.jpg',
      'https://img.example/p3.jpg',
      'http://192.168.1.1/p4.jpg',
    ];
    const { container } = render(<ReaderView {...props({ images: written })} />);
    expect(images(container).map((img) => img.getAttribute('src'))).toEqual([
      'https://img.example/p1.jpg',
      null,
      'https://img.example/p3.jpg',
      null,
    ]);
    near().report(true, 4);
    expect(requested(container)).toEqual([1, 3]);
    const shown = frames(container).map((frame) => frame.getAttribute('data-shows'));
    expect(shown).toEqual([null, 'image', null, 'image']);
    expect(images(container)[1]?.alt).toBe('Page 2');
    // A refused page is never asked for again, however far the reader goes and comes back.
    keep().report(false, 2, 4);
    near().report(true, 2, 4);
    expect(requested(container)).toEqual([1, 3]);
  });

  it('falls back to the browser lazy loading without an observer', () => {
    vi.stubGlobal('IntersectionObserver', undefined);
    const { container } = render(<ReaderView {...props({ images: pages(5) })} />);
    expect(requested(container)).toEqual([1, 2, 3, 4, 5]);
    expect(images(container).map((img) => img.getAttribute('loading'))).toEqual([null, null, null, 'lazy', 'lazy']);
  });
});

describe('ReaderView page painting', () => {
  /** What each canvas was painted with, by canvas. */
  let paints: Map<HTMLCanvasElement, { width: number; height: number; image: CanvasImageSource }[]>;
  let frameWidth: number;
  let resized: () => void;

  beforeEach(() => {
    paints = new Map();
    frameWidth = 880;
    vi.stubGlobal('devicePixelRatio', 2);
    // Every observer hears of a resize (the stage's width and the scroll anchor each have one).
    const heard: ((entries: ResizeObserverEntry[]) => void)[] = [];
    resized = () => {
      for (const callback of heard) callback([]);
    };
    vi.stubGlobal(
      'ResizeObserver',
      class {
        constructor(callback: (entries: ResizeObserverEntry[]) => void) {
          heard.push(callback);
        }
        observe() {}
        disconnect() {}
      },
    );
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
      const width = this.matches('.reader-page-inner, .reader-stage') ? frameWidth : 0;
      return { width, height: 0, top: 0, left: 0, right: width, bottom: 0, x: 0, y: 0, toJSON: () => ({}) };
    });
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(function (this: HTMLCanvasElement) {
      const canvas = this;
      return {
        // The source rectangle, then the destination, which must fill the canvas.
        drawImage: (image: CanvasImageSource, ...box: number[]) => {
          const [width, height] = box.slice(-2);
          expect(box.slice(-4)).toEqual([0, 0, canvas.width, canvas.height]);
          paints.set(canvas, [...(paints.get(canvas) ?? []), { width: width!, height: height!, image }]);
        },
      } as unknown as CanvasRenderingContext2D;
    });
    HTMLImageElement.prototype.decode = () => Promise.resolve();
  });
  afterEach(() => {
    vi.restoreAllMocks();
    delete (HTMLImageElement.prototype as Partial<HTMLImageElement>).decode;
  });

  const canvases = (container: Element) => [...container.querySelectorAll('canvas')];
  const shows = (container: Element) =>
    frames(container).map((frame) => (frame.hasAttribute('data-painted') ? 'painted' : (frame.dataset.shows ?? '')));
  /** Lets the decodes resolve and the reader draw what follows. */
  const settle = () => act(async () => await new Promise((done) => setTimeout(done, 0)));
  function arrived(container: Element, n: number, width = 1988, height = 3056) {
    const img = images(container)[n - 1]!;
    Object.defineProperty(img, 'complete', { value: true, configurable: true });
    arrive(container, n, width, height);
  }

  it('paints each arrived page once into its canvas at the frame’s device size, no wider than the scan, which alone shows it', async () => {
    const { container } = render(<ReaderView {...props({ images: pages(5) })} />);
    expect(canvases(container).map((c) => [c.getAttribute('role'), c.getAttribute('aria-label')])).toEqual(
      pages(5).map((_, i) => ['img', `Page ${i + 1}`]),
    );
    arrived(container, 1);
    arrived(container, 2, 1000, 1500);
    await settle();
    expect(shows(container)).toEqual(['painted', 'painted', '', '', '']);
    const [first, second] = canvases(container);
    expect(paints.get(first!)).toEqual([{ width: 1760, height: 2706, image: images(container)[0] }]);
    // A scan narrower than the frame's device width is painted at its own width; the frame stretches it.
    expect(paints.get(second!)).toEqual([{ width: 1000, height: 1500, image: images(container)[1] }]);
    // The canvas holds the page: the image gives its address (and its decoded scan) back.
    expect(requested(container)).toEqual([3]);
    expect(frames(container)[0]?.dataset.shows).toBe('canvas');
    // Nothing asks for it again while the page stays near.
    keep().report(true, 1, 2, 3);
    near().report(true, 1, 2, 3);
    expect(requested(container)).toEqual([3]);
  });

  it('paints a page again only when its frame changes width, and lets its pixels go when it goes far', async () => {
    const { container } = render(<ReaderView {...props()} />);
    arrived(container, 1);
    await settle();
    act(() => resized());
    await settle();
    expect(paints.get(canvases(container)[0]!)).toHaveLength(1);
    expect(requested(container)).toEqual([2, 3]);

    // Narrower: page 1 asks for its image again and is painted anew; meanwhile it stays painted.
    frameWidth = 600;
    act(() => resized());
    expect(requested(container)).toEqual([1, 2, 3]);
    expect(shows(container)[0]).toBe('painted');
    arrived(container, 1);
    await settle();
    expect(paints.get(canvases(container)[0]!)?.map((p) => p.width)).toEqual([1760, 1200]);
    expect(requested(container)).toEqual([2, 3]);

    keep().report(true, 1);
    keep().report(false, 1);
    expect(requested(container)).toEqual([2, 3]);
    expect([canvases(container)[0]?.width, canvases(container)[0]?.height]).toEqual([0, 0]);
    expect(shows(container)[0]).toBe('canvas');
  });

  it('paints a page again for the new pixel ratio when the window moves to another screen', async () => {
    // The media query of the ratio the page was drawn at stops matching once the ratio changes.
    const queries: { media: string; listeners: Set<() => void> }[] = [];
    vi.stubGlobal('matchMedia', (media: string) => {
      const query = { media, listeners: new Set<() => void>() };
      queries.push(query);
      return {
        media,
        addEventListener: (_: string, listener: () => void) => query.listeners.add(listener),
        removeEventListener: (_: string, listener: () => void) => query.listeners.delete(listener),
      };
    });
    const { container } = render(<ReaderView {...props()} />);
    arrived(container, 1);
    await settle();
    expect(queries.map((q) => q.media)).toContain('(resolution: 2dppx)');

    vi.stubGlobal('devicePixelRatio', 1);
    act(() => {
      for (const query of queries.filter((q) => q.media === '(resolution: 2dppx)')) for (const heard of [...query.listeners]) heard();
    });
    expect(requested(container)).toEqual([1, 2, 3]);
    arrived(container, 1);
    await settle();
    expect(paints.get(canvases(container)[0]!)?.map((p) => p.width)).toEqual([1760, 880]);
    // The ratio now watched is the new one.
    expect(queries.at(-1)?.media).toBe('(resolution: 1dppx)');
    expect(queries.at(-1)?.listeners.size).toBe(1);
  });

  it('paints a strip taller than a canvas may be in pieces, the first one naming the page, and lets them all go', async () => {
    const { container } = render(<ReaderView {...props({ images: pages(3) })} />);
    arrived(container, 1, 900, 30000);
    await settle();
    const pieces = [...frames(container)[0]!.querySelectorAll('canvas')];
    expect(pieces.map((c) => [c.width, c.height])).toEqual([
      [900, 8192],
      [900, 8192],
      [900, 8192],
      [900, 5424],
    ]);
    expect(pieces.map((c) => c.getAttribute('aria-label'))).toEqual(['Page 1', null, null, null]);
    expect(pieces.slice(1).every((c) => c.getAttribute('aria-hidden') === 'true')).toBe(true);
    keep().report(true, 1);
    keep().report(false, 1);
    expect([...frames(container)[0]!.querySelectorAll('canvas')].map((c) => [c.width, c.height])).toEqual([[0, 0]]);
  });

  it('keeps a painted page as it is when asking again for its image after a resize fails', async () => {
    const { container } = render(<ReaderView {...props()} />);
    arrived(container, 1);
    await settle();
    frameWidth = 600;
    act(() => resized());
    expect(requested(container)).toEqual([1, 2, 3]);
    fireEvent.error(images(container)[0]!);
    await settle();
    expect(shows(container)[0]).toBe('painted');
    expect(frames(container)[0]?.dataset.shows).toBe('canvas');
    expect([canvases(container)[0]?.width, canvases(container)[0]?.height]).toEqual([1760, 2706]);
    expect(frames(container)[0]?.hasAttribute('data-failed')).toBe(false);
    // Not held as a failure either: it gives its pixels back when it goes far.
    keep().report(true, 1);
    keep().report(false, 1);
    expect([canvases(container)[0]?.width, canvases(container)[0]?.height]).toEqual([0, 0]);
  });

  it('does not paint a page that went away while its image decoded', async () => {
    const { container } = render(<ReaderView {...props()} />);
    arrived(container, 1);
    keep().report(true, 1);
    keep().report(false, 1);
    await settle();
    expect(paints.size).toBe(0);
    expect(shows(container)[0]).toBe('');
  });

  it('shows the image itself, with its alternative text, when it failed or cannot be painted', async () => {
    const { container } = render(<ReaderView {...props()} />);
    fireEvent.error(images(container)[1]!);
    vi.mocked(HTMLCanvasElement.prototype.getContext).mockReturnValue(null);
    arrived(container, 1);
    await settle();
    expect(shows(container).slice(0, 3)).toEqual(['image', 'image', '']);
    expect(images(container)[1]?.alt).toBe('Page 2');
  });
});
