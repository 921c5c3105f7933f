// @vitest-environment jsdom
import { cleanup, fireEvent, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ThemeId } from '../library/types';
import { initialShellState } from './state';
import { createShellStore } from './store';
import { renderFromStore } from './testing';
import { SettingsPage } from '../pages/settings/settings-page';

afterEach(cleanup);

function setup(accentIndex = 4) {
  const store = createShellStore(initialShellState(accentIndex, 'default'));
  const setters = {
    setTheme: vi.fn((theme: ThemeId) => store.set({ theme })),
    setAccentIndex: vi.fn((index: number) => store.set({ accentIndex: index })),
    setShowReadProgress: vi.fn((on: boolean) => store.set({ showReadProgress: on })),
    setAutoMarkRead: vi.fn((on: boolean) => store.set({ autoMarkRead: on })),
  };
  const view = renderFromStore(store, (s) => (
    <SettingsPage
      theme={s.theme}
      accentIndex={s.accentIndex}
      showReadProgress={s.showReadProgress}
      autoMarkRead={s.autoMarkRead}
      {...setters}
    />
  ));
  return { store, setters, ...view };
}

const themeButton = (label: string) => screen.getByRole('button', { name: label });

describe('SettingsPage', () => {
  it('shows the header, the section labels and the version', () => {
    setup();
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Settings');
    expect(screen.getByText('Customize your Inkvoyage experience')).toBeTruthy();
    const labels = [...document.querySelectorAll('.shell-settings-label')].map((l) => l.textContent);
    expect(labels).toEqual(['Appearance', 'Accent colour', 'Library', 'About']);
    const about = document.querySelectorAll('.shell-settings-section')[3]!;
    expect(about.querySelector('.shell-settings-row-label')!.textContent).toBe('Version');
    expect(about.querySelector('.shell-muted-block')!.textContent).toBe('1.0.0');
  });

  it('marks the current theme and switches to another one on press', () => {
    const { store, setters } = setup();
    const buttons = [...document.querySelectorAll('.shell-theme-btn')];
    expect(buttons.map((b) => b.textContent)).toEqual(['Soft dark', 'Pure black', 'Pure white']);
    expect(buttons.map((b) => b.classList.contains('shell-theme-btn-active'))).toEqual([true, false, false]);
    expect(buttons[2]!.classList.contains('shell-theme-pure-white')).toBe(true);

    fireEvent.click(themeButton('Pure white'));
    expect(setters.setTheme).toHaveBeenCalledWith('pureWhite');
    expect(store.get().theme).toBe('pureWhite');
    expect(themeButton('Pure white').classList.contains('shell-theme-btn-active')).toBe(true);
    expect(themeButton('Soft dark').classList.contains('shell-theme-btn-active')).toBe(false);
  });

  it('changes nothing when the current theme or the active dot is pressed', () => {
    const { store, setters } = setup(2);
    const listener = vi.fn();
    store.subscribe(listener);
    fireEvent.click(themeButton('Soft dark'));
    fireEvent.click(screen.getByRole('button', { name: 'Yellow' }));
    expect(setters.setTheme).not.toHaveBeenCalled();
    expect(setters.setAccentIndex).not.toHaveBeenCalled();
    expect(listener).not.toHaveBeenCalled();
  });

  it('shows seven named dots, rings the active one and names it', () => {
    const { setters } = setup(6);
    const dots = [...document.querySelectorAll<HTMLButtonElement>('.shell-accent-dot')];
    expect(dots.map((d) => d.title)).toEqual(['Red', 'Orange', 'Yellow', 'Green', 'Blue', 'Purple', 'Pink']);
    // Each is named by its colour (whether it is said once is for the engines' trees to show).
    expect(dots.map((d) => screen.getByRole('button', { name: d.title }))).toEqual(dots);
    expect(dots.filter((d) => d.classList.contains('shell-accent-dot-active'))).toEqual([dots[6]]);
    expect(dots[0]!.style.backgroundColor).toBe('rgb(224, 48, 48)');
    expect(document.querySelector('.shell-accent-name')!.textContent).toBe('Pink');

    fireEvent.click(dots[1]!);
    expect(setters.setAccentIndex).toHaveBeenCalledWith(1);
    expect(document.querySelector('.shell-accent-name')!.textContent).toBe('Orange');
    expect(dots[1]!.classList.contains('shell-accent-dot-active')).toBe(true);
  });

  it('flips each switch on its own and shows it pressed only while on', () => {
    const { store } = setup();
    const progress = screen.getByRole('button', { name: 'Show read progress' });
    const autoMark = screen.getByRole('button', { name: 'Auto-mark as read' });
    expect(screen.getByText('Display reading progress bars on covers')).toBeTruthy();
    expect(screen.getByText('Mark issues read when you finish them')).toBeTruthy();
    expect([progress.getAttribute('aria-pressed'), autoMark.getAttribute('aria-pressed')]).toEqual(['true', 'true']);

    fireEvent.click(progress);
    expect(store.get()).toMatchObject({ showReadProgress: false, autoMarkRead: true });
    expect(progress.getAttribute('aria-pressed')).toBe('false');
    expect(progress.classList.contains('shell-toggle-off')).toBe(true);
    expect(autoMark.classList.contains('shell-toggle-off')).toBe(false);

    fireEvent.click(progress);
    expect(store.get().showReadProgress).toBe(true);
    expect(progress.classList.contains('shell-toggle-off')).toBe(false);
  });
});
