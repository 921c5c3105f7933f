/**
 * Where the user stood in the main area when a view opened over it: the focused control, named by
 * its `data-focus-key`, its distance from the top of its scroll area, and the position of every
 * scrolled area. The main area is rebuilt when the view closes, so a spot names places, not nodes.
 */
export interface FocusSpot {
  key: string | null;
  offset: number;
  scrolls: { path: number[]; top: number }[];
}

const keyAttribute = 'data-focus-key';

function pathTo(root: Element, element: Element): number[] {
  const path: number[] = [];
  for (let node = element; node !== root && node.parentElement; node = node.parentElement) {
    path.unshift(Array.prototype.indexOf.call(node.parentElement.children, node));
  }
  return path;
}

function atPath(root: Element, path: number[]): Element | null {
  let node: Element | null = root;
  for (const index of path) node = node?.children[index] ?? null;
  return node;
}

function scrollAreaOf(element: Element, root: Element): Element | null {
  for (let node = element.parentElement; node && node !== root; node = node.parentElement) {
    const overflow = getComputedStyle(node).overflowY;
    if (overflow === 'auto' || overflow === 'scroll') return node;
  }
  return null;
}

const topOf = (element: Element) => element.getBoundingClientRect().top;

function keyed(root: Element, key: string): HTMLElement | null {
  for (const element of root.querySelectorAll<HTMLElement>(`[${keyAttribute}]`)) {
    if (element.getAttribute(keyAttribute) === key) return element;
  }
  return null;
}

/**
 * `scrolled` names the areas that have scrolled: asking every element of the main area for its
 * position would lay out each of a long list's rows, which skip layout until they come near.
 */
export function captureFocusSpot(main: HTMLElement, scrolled: Iterable<Element>): FocusSpot {
  const scrolls: FocusSpot['scrolls'] = [];
  for (const element of scrolled) {
    if (element !== main && !main.contains(element)) continue;
    if (element.scrollTop > 0) scrolls.push({ path: pathTo(main, element), top: element.scrollTop });
  }
  const focused = main.ownerDocument.activeElement;
  const control = focused && main.contains(focused) ? focused.closest(`[${keyAttribute}]`) : null;
  if (!control) return { key: null, offset: 0, scrolls };
  const area = scrollAreaOf(control, main);
  return {
    key: control.getAttribute(keyAttribute),
    offset: area ? topOf(control) - topOf(area) : 0,
    scrolls,
  };
}

/**
 * Scrolls the rebuilt main area back to where it was and focuses the control again, at the same
 * height in its scroll area as before (rows below the fold are laid out only when needed, so a
 * saved position alone could land a little off). False when the control is no longer there.
 */
export function restoreFocusSpot(main: HTMLElement, spot: FocusSpot): boolean {
  for (const { path, top } of spot.scrolls) {
    const area = atPath(main, path);
    if (area) area.scrollTop = top;
  }
  const control = spot.key === null ? null : keyed(main, spot.key);
  if (!control) return false;
  const area = scrollAreaOf(control, main);
  if (area) area.scrollTop += topOf(control) - topOf(area) - spot.offset;
  control.focus({ preventScroll: true });
  return main.ownerDocument.activeElement === control;
}

/** Focuses what a newly shown view starts from, its heading, unless focus is already inside it. */
export function focusViewStart(main: HTMLElement): void {
  const focused = main.ownerDocument.activeElement;
  if (focused && focused !== main && main.contains(focused)) return;
  main.querySelector<HTMLElement>('h1')?.focus({ preventScroll: true });
}
