// @vitest-environment jsdom
import { cleanup, fireEvent, render } from '@testing-library/preact';
import { useRef } from 'preact/hooks';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { anchorShift, useScrollAnchor } from './scroll-anchor';

describe('anchorShift', () => {
  it.each([
    // scrollTop, changes, shift
    ['a page above grows to its own height', 5000, [{ top: 1000, before: 1300, after: 29000 }], 27700],
    ['a failed page above gives up its reserved height', 5000, [{ top: 1000, before: 1300, after: 40 }], -1260],
    ['a page ending right at the top counts', 2300, [{ top: 1000, before: 1300, after: 2000 }], 700],
    ['the page being read is left alone', 1500, [{ top: 1000, before: 1300, after: 2000 }], 0],
    ['pages below are left alone', 0, [{ top: 1000, before: 1300, after: 2000 }], 0],
    [
      'several pages above add up',
      9000,
      [
        { top: 0, before: 1300, after: 1500 },
        { top: 1500, before: 1300, after: 1000 },
        { top: 8000, before: 1300, after: 5000 },
      ],
      -100,
    ],
    [
      'a page above read at its old place when the one before it grew in the same batch',
      2000,
      [
        { top: 0, before: 1000, after: 1500 },
        { top: 1500, before: 900, after: 1200 },
      ],
      800,
    ],
    [
      'changes given in any order',
      2000,
      [
        { top: 1500, before: 900, after: 1200 },
        { top: 0, before: 1000, after: 1500 },
      ],
      800,
    ],
    [
      'a page shrinking above brings the next one into the count only where it was wholly above',
      1500,
      [
        { top: 0, before: 1000, after: 400 },
        { top: 400, before: 900, after: 1200 },
      ],
      -600,
    ],
  ])('%s', (_, scrollTop, changes, shift) => {
    expect(anchorShift(scrollTop as number, changes as { top: number; before: number; after: number }[])).toBe(shift);
  });
});

describe('useScrollAnchor', () => {
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
  });

  /**
   * A column of two blocks in a scroll area whose layout the test sets: `scrollHeight` and each
   * block's top (in the view) and height. Sizes are reported by calling `report(blocks)`.
   */
  function column() {
    let report: (targets: Element[]) => void = () => {};
    vi.stubGlobal(
      'ResizeObserver',
      class {
        constructor(callback: (entries: { target: Element }[]) => void) {
          report = (targets) => callback(targets.map((target) => ({ target })));
        }
        observe() {}
        disconnect() {}
      },
    );
    const layout = { scrollHeight: 40_000, boxes: new Map<Element, { top: number; height: number }>() };
    function Pages() {
      const scroller = useRef<HTMLDivElement>(null);
      const stage = useRef<HTMLDivElement>(null);
      useScrollAnchor(scroller, stage);
      return (
        <div class="area" ref={scroller}>
          <div ref={stage}>
            <div class="strip" />
            <div class="read" />
          </div>
        </div>
      );
    }
    const { container } = render(<Pages />);
    const area = container.querySelector<HTMLElement>('.area')!;
    Object.defineProperty(area, 'clientHeight', { get: () => 800 });
    Object.defineProperty(area, 'scrollHeight', { get: () => layout.scrollHeight });
    area.scrollTo = ((options: ScrollToOptions) => {
      area.scrollTop = options.top ?? 0;
    }) as typeof area.scrollTo;
    area.getBoundingClientRect = () => ({ top: 0 }) as DOMRect;
    const blocks = [...container.querySelectorAll('.strip, .read')];
    for (const block of blocks) {
      block.getBoundingClientRect = () => {
        const box = layout.boxes.get(block)!;
        return { top: box.top - area.scrollTop, height: box.height } as DOMRect;
      };
    }
    const [strip, read] = blocks as [Element, Element];
    const place = (stripHeight: number) => {
      layout.boxes.set(strip, { top: 0, height: stripHeight });
      layout.boxes.set(read, { top: stripHeight, height: 2000 });
    };
    return { area, strip, read, layout, place, report: (targets: Element[]) => act(() => report(targets)) };
  }

  it('keeps the page read when a strip above shrinks and the engine moves the view up to the new end', () => {
    const { area, strip, read, layout, place, report } = column();
    place(30_000);
    report([strip, read]);
    area.scrollTop = 30_500;
    fireEvent.scroll(area);

    // Narrower: the strip is 7000 shorter, the column ends above where the reader was, and the
    // engine moves the view to the column's end before the sizes are reported.
    place(23_000);
    layout.scrollHeight = 25_000;
    area.scrollTop = 25_000 - 800;
    fireEvent.scroll(area);
    report([strip]);
    expect(area.scrollTop).toBe(23_500);
  });

  it('follows the reader scrolling up where the column still reaches', () => {
    const { area, strip, read, place, report } = column();
    place(30_000);
    report([strip, read]);
    area.scrollTop = 30_500;
    fireEvent.scroll(area);
    area.scrollTop = 30_200;
    fireEvent.scroll(area);
    // The strip above then grows 1000: the view moves with it from where the reader went.
    place(31_000);
    report([strip]);
    expect(area.scrollTop).toBe(31_200);
  });
});
