import { accentHex, themeAttributeValue } from '../library/palette';
import type { ThemeId } from '../library/types';

/**
 * Gives the shell's root element its theme attribute and accent colour, which every style inside
 * it reads. Set on the element rather than written into the markup: the shell's first frame is
 * markup made when the interface is built, and the content policy admits no inline style.
 */
export function showShellLook(shell: HTMLElement, theme: ThemeId, accentIndex: number): void {
  shell.setAttribute('data-theme', themeAttributeValue(theme));
  shell.style.setProperty('--accent', accentHex(accentIndex));
}
