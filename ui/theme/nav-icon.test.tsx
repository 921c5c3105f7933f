// @vitest-environment jsdom
import { render } from '@testing-library/preact';
import { describe, expect, it } from 'vitest';
import { NavIcon } from './nav-icon';

function svgOf(ui: preact.JSX.Element): SVGSVGElement {
  const { container } = render(ui);
  const svg = container.querySelector('svg');
  if (!svg) throw new Error('no svg drawn');
  return svg;
}

describe('NavIcon', () => {
  it.each([
    [undefined, '22', '1.65'],
    [16, '16', '2'],
    [12, '12', '2'],
    [17, '17', '1.65'],
  ])('at size %s is %s px square with stroke %s', (size, px, stroke) => {
    const svg = svgOf(<NavIcon id="home" size={size} />);
    expect(svg.getAttribute('width')).toBe(px);
    expect(svg.getAttribute('height')).toBe(px);
    expect(svg.getAttribute('viewBox')).toBe('0 0 24 24');
    expect(svg.getAttribute('stroke-width')).toBe(stroke);
    expect(svg.getAttribute('fill')).toBe('none');
    expect(svg.getAttribute('aria-hidden')).toBe('true');
  });

  it('draws the active heart filled without an outline, the inactive one outlined', () => {
    const active = svgOf(<NavIcon id="favourites" active />).querySelector('path');
    expect(active?.getAttribute('fill')).toBe('currentColor');
    expect(active?.getAttribute('stroke')).toBe('none');
    const idle = svgOf(<NavIcon id="favourites" />).querySelector('path');
    expect(idle?.getAttribute('fill')).toBeNull();
    expect(idle?.getAttribute('stroke')).toBeNull();
  });

  it.each([
    ['home', 'path', 2],
    ['search', 'path, circle', 2],
    ['settings', 'path', 2],
    ['library', 'path, circle', 0],
  ])('draws %s with its shapes', (id, selector, count) => {
    expect(svgOf(<NavIcon id={id} />).querySelectorAll(selector)).toHaveLength(count);
  });

  it('draws the search lens as a circle of radius 8 at 11,11', () => {
    const circle = svgOf(<NavIcon id="search" />).querySelector('circle');
    expect([circle?.getAttribute('cx'), circle?.getAttribute('cy'), circle?.getAttribute('r')]).toEqual([
      '11',
      '11',
      '8',
    ]);
  });
});
