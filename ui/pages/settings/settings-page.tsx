import type { ComponentChildren } from 'preact';
import { appVersion } from '../../config';
import { accentPalette, themeChoices } from '../../library';
import type { ThemeId } from '../../library/types';
import type { SettingsPageProps } from './settings-props';
import './settings-page.css';

const themeVariant: Record<ThemeId, string> = {
  default: 'shell-theme-soft-dark',
  pureBlack: 'shell-theme-pure-black',
  pureWhite: 'shell-theme-pure-white',
};

function Section({ label, children }: { label: string; children: ComponentChildren }) {
  return (
    <section class="shell-settings-section">
      <h2 class="shell-settings-label">{label}</h2>
      {children}
    </section>
  );
}

function ToggleRow({
  id,
  label,
  sub,
  on,
  onChange,
}: {
  id: string;
  label: string;
  sub: string;
  on: boolean;
  onChange(on: boolean): void;
}) {
  return (
    <div class="shell-settings-row">
      <div class="shell-settings-row-text">
        <div class="shell-settings-row-label" id={`${id}-label`}>
          {label}
        </div>
        <div class="shell-settings-row-sub">{sub}</div>
      </div>
      <button
        type="button"
        class={on ? 'shell-toggle' : 'shell-toggle shell-toggle-off'}
        aria-pressed={on}
        aria-labelledby={`${id}-label`}
        onClick={() => onChange(!on)}
      >
        <span class="shell-toggle-knob" />
      </button>
    </div>
  );
}

export function SettingsPage({
  theme,
  accentIndex,
  showReadProgress,
  autoMarkRead,
  setTheme,
  setAccentIndex,
  setShowReadProgress,
  setAutoMarkRead,
}: SettingsPageProps) {
  // The shell keeps the index within the palette; limit it here too so a stray value cannot
  // leave the name blank.
  const activeAccent = Math.max(0, Math.min(accentIndex, accentPalette.length - 1));
  return (
    <section class="shell-page">
      <header class="shell-page-header">
        <h1 class="shell-page-title" tabIndex={-1}>
          Settings
        </h1>
        <p class="shell-page-subtitle">Customize your Inkvoyage experience</p>
      </header>
      <div class="shell-page-content">
        <Section label="Appearance">
          <div class="shell-theme-row">
            {themeChoices.map((choice) => {
              const active = choice.id === theme;
              return (
                <button
                  key={choice.id}
                  type="button"
                  class={`shell-theme-btn ${themeVariant[choice.id]}${active ? ' shell-theme-btn-active' : ''}`}
                  aria-pressed={active}
                  onClick={() => {
                    if (!active) setTheme(choice.id);
                  }}
                >
                  <span class="shell-theme-preview" />
                  <span class="shell-theme-label">{choice.label}</span>
                </button>
              );
            })}
          </div>
        </Section>

        <Section label="Accent colour">
          <div class="shell-accent-row">
            {accentPalette.map((colour, index) => {
              const active = index === activeAccent;
              return (
                <button
                  key={colour.name}
                  type="button"
                  class={active ? 'shell-accent-dot shell-accent-dot-active' : 'shell-accent-dot'}
                  style={{ backgroundColor: colour.hex }}
                  // The tooltip names the dot; a label beside it would be read out twice, as
                  // name and again as description.
                  title={colour.name}
                  aria-pressed={active}
                  onClick={() => {
                    if (!active) setAccentIndex(index);
                  }}
                />
              );
            })}
            <span class="shell-accent-name">{accentPalette[activeAccent]?.name}</span>
          </div>
        </Section>

        <Section label="Library">
          <ToggleRow
            id="shell-setting-read-progress"
            label="Show read progress"
            sub="Display reading progress bars on covers"
            on={showReadProgress}
            onChange={setShowReadProgress}
          />
          <ToggleRow
            id="shell-setting-auto-mark"
            label="Auto-mark as read"
            sub="Mark issues read when you finish them"
            on={autoMarkRead}
            onChange={setAutoMarkRead}
          />
        </Section>

        <Section label="About">
          <div class="shell-settings-row">
            <div class="shell-settings-row-label">Version</div>
            <span class="shell-muted-block">{appVersion}</span>
          </div>
        </Section>
      </div>
    </section>
  );
}
