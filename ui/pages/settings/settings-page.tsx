import type { SettingsPageProps } from '../../shell/view-props';

// Placeholder until the page lands.
export function SettingsPage(_props: SettingsPageProps) {
  return <section class="shell-page" />;
}
