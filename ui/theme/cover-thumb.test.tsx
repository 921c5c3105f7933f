// @vitest-environment jsdom
import { fireEvent, render } from '@testing-library/preact';
import { describe, expect, it } from 'vitest';
import { CoverThumb } from './cover-thumb';

function parts(container: Element) {
  const img = container.querySelector('img.thumb-img');
  if (!(img instanceof HTMLImageElement)) throw new Error('no image');
  return { img, placeholder: container.querySelector('.thumb-placeholder') };
}

describe('CoverThumb', () => {
  it('shows the shimmering placeholder beneath a deferred, invisible image until it loads', () => {
    const { container } = render(<CoverThumb src="https://img.test/a.jpg" kind="issue" />);
    const { img, placeholder } = parts(container);
    expect(placeholder?.className).toBe('thumb-placeholder thumb-placeholder-behind thumb-shimmer');
    expect(placeholder?.textContent).toBe('📄');
    expect(placeholder?.getAttribute('aria-hidden')).toBe('true');
    expect(img.getAttribute('loading')).toBe('lazy');
    expect(img.getAttribute('decoding')).toBe('async');
    expect(img.getAttribute('alt')).toBe('');
    expect(img.classList.contains('thumb-img-loaded')).toBe(false);

    fireEvent.load(img);
    expect(container.querySelector('.thumb-placeholder')).toBeNull();
    expect(img.classList.contains('thumb-img-loaded')).toBe(true);
  });

  it('marks series placeholders with their own style and glyph', () => {
    const { container } = render(<CoverThumb src="https://img.test/a.jpg" kind="series" />);
    const { placeholder } = parts(container);
    expect(placeholder?.classList.contains('thumb-placeholder-series')).toBe(true);
    expect(placeholder?.textContent).toBe('📚');
  });

  it('keeps the placeholder and the invisible image when the image fails', () => {
    const { container } = render(<CoverThumb src="https://img.test/broken.jpg" kind="issue" />);
    fireEvent.error(parts(container).img);
    const { img, placeholder } = parts(container);
    expect(placeholder).not.toBeNull();
    expect(img.classList.contains('thumb-img-loaded')).toBe(false);
  });

  it('shows the placeholder again when src changes, and ignores the old image loading late', () => {
    const { container, rerender } = render(<CoverThumb src="https://img.test/a.jpg" kind="issue" />);
    const first = parts(container).img;
    fireEvent.load(first);
    expect(parts(container).placeholder).toBeNull();

    rerender(<CoverThumb src="https://img.test/b.jpg" kind="issue" />);
    const second = parts(container);
    expect(second.placeholder).not.toBeNull();
    expect(second.img.getAttribute('src')).toBe('https://img.test/b.jpg');
    expect(second.img.classList.contains('thumb-img-loaded')).toBe(false);

    fireEvent.load(first);
    expect(parts(container).placeholder).not.toBeNull();
    fireEvent.load(second.img);
    expect(parts(container).placeholder).toBeNull();
  });
});
