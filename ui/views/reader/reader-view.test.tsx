// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ReaderViewProps } from './reader-props';
import { ReaderView } from './reader-view';

const pages = (n: number) => Array.from({ length: n }, (_, i) => `https://img.example/p${i + 1}.jpg`);

function props(overrides: Partial<ReaderViewProps> = {}): ReaderViewProps {
  return {
    title: 'Batman Annual #1 (1961): The Many Lives of Batman',
    images: pages(40),
    slug: 'batman-v1-annual-001',
    onBack: vi.fn(),
    onRecordRead: vi.fn(),
    ...overrides,
  };
}

const images = (container: Element) => [...container.querySelectorAll<HTMLImageElement>('.reader-page-inner > img')];

afterEach(() => cleanup());

describe('ReaderView layout', () => {
  it('shows the toolbar and every page with its number and foot', () => {
    const p = props();
    const { container } = render(<ReaderView {...p} />);
    const heading = screen.getByRole('heading', { level: 1 });
    expect(heading.className).toBe('reader-title');
    expect(heading.textContent).toBe(p.title);
    expect(heading.getAttribute('title')).toBe(p.title);
    expect(container.querySelector('.reader-sub')?.textContent).toBe('40 pages · vertical scroll');

    const all = images(container);
    expect(all).toHaveLength(40);
    expect(all.map((img) => img.alt)).toEqual(pages(40).map((_, i) => `Page ${i + 1}`));
    expect(all.every((img) => img.getAttribute('decoding') === 'async')).toBe(true);
    const feet = [...container.querySelectorAll('.reader-page-foot')].map((f) => f.textContent);
    expect(feet[0]).toBe('1 / 40');
    expect(feet[39]).toBe('40 / 40');
    expect(feet.every((text, i) => text === `${i + 1} / 40`)).toBe(true);

    fireEvent.click(screen.getByRole('button', { name: '← Back' }));
    expect(p.onBack).toHaveBeenCalledTimes(1);
  });

  it('never makes the page count singular', () => {
    const { container } = render(<ReaderView {...props({ images: pages(1) })} />);
    expect(container.querySelector('.reader-sub')?.textContent).toBe('1 pages · vertical scroll');
    expect(container.querySelector('.reader-page-foot')?.textContent).toBe('1 / 1');
  });
});

describe('ReaderView reading record', () => {
  it('records once per showing, not on redraws', () => {
    const onRecordRead = vi.fn();
    const { rerender, unmount } = render(<ReaderView {...props({ onRecordRead })} />);
    expect(onRecordRead).toHaveBeenCalledTimes(1);

    // Redraws with the same issue, including a fresh action from the shell, do not record again.
    rerender(<ReaderView {...props({ onRecordRead })} />);
    const again = vi.fn();
    rerender(<ReaderView {...props({ onRecordRead: again })} />);
    rerender(<ReaderView {...props({ onRecordRead: again, images: pages(41) })} />);
    expect(onRecordRead).toHaveBeenCalledTimes(1);
    expect(again).not.toHaveBeenCalled();

    unmount();
    render(<ReaderView {...props({ onRecordRead })} />);
    expect(onRecordRead).toHaveBeenCalledTimes(2);
  });

  it('records again when the slug changes, and back on the first slug too', () => {
    const onRecordRead = vi.fn();
    const { rerender } = render(<ReaderView {...props({ onRecordRead })} />);
    rerender(<ReaderView {...props({ onRecordRead, slug: 'issue-2' })} />);
    rerender(<ReaderView {...props({ onRecordRead })} />);
    expect(onRecordRead).toHaveBeenCalledTimes(3);
  });

  it('records nothing without images, and once the action arrives', () => {
    const onRecordRead = vi.fn();
    const { rerender } = render(<ReaderView {...props({ onRecordRead, images: [] })} />);
    expect(onRecordRead).not.toHaveBeenCalled();
    rerender(<ReaderView {...props({ onRecordRead: undefined })} />);
    expect(onRecordRead).not.toHaveBeenCalled();
    rerender(<ReaderView {...props({ onRecordRead })} />);
    expect(onRecordRead).toHaveBeenCalledTimes(1);
  });
});

describe('ReaderView reading position', () => {
  // A column laid out as an engine would: page N's block 1000 px tall from (N - 1) × 1040, the
  // scroll area 800 px high.
  function laidOut() {
    vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(function (this: Element) {
      const page = Number(this.getAttribute('data-page'));
      const scroll = this.closest('.reader-scroll') as HTMLElement | null;
      const shift = this.classList.contains('reader-scroll') ? 0 : -(scroll?.scrollTop ?? 0);
      const top = page > 0 ? (page - 1) * 1040 + shift : 0;
      return { top, bottom: top + 1000, height: page > 0 ? 1000 : 800, left: 0, right: 600, width: 600, x: 0, y: top, toJSON: () => ({}) };
    });
    vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockReturnValue(800);
  }
  const column = (container: Element) => container.querySelector<HTMLElement>('.reader-scroll')!;

  afterEach(() => {
    vi.restoreAllMocks();
    vi.useRealTimers();
  });

  it('opens at the given page, the same place of it in the middle of the view', () => {
    laidOut();
    const { container } = render(<ReaderView {...props({ startAt: { page: 4, within: 0.5 } })} />);
    // Page 5 starts at 4160; half of it down is 4660, which goes to the middle (400 px down).
    expect(column(container).scrollTop).toBe(4260);
  });

  it('says where the reader is a moment after the pages scroll, once for a burst', () => {
    laidOut();
    vi.useFakeTimers();
    const onReadingPosition = vi.fn();
    const { container } = render(<ReaderView {...props({ onReadingPosition })} />);
    for (const top of [1000, 2000, 3000]) {
      column(container).scrollTop = top;
      fireEvent.scroll(column(container));
    }
    expect(onReadingPosition).not.toHaveBeenCalled();
    vi.advanceTimersByTime(250);
    // The middle of the view at 3400 lies 280 px into page 4 (from 3120).
    expect(onReadingPosition).toHaveBeenCalledTimes(1);
    expect(onReadingPosition).toHaveBeenCalledWith({ page: 3, within: 0.28 });
  });
});
