// What the Settings page draws and the setters it may call.
import type { ThemeId } from '../../library/types';

export interface SettingsPageProps {
  theme: ThemeId;
  accentIndex: number;
  showReadProgress: boolean;
  autoMarkRead: boolean;
  setTheme(theme: ThemeId): void;
  setAccentIndex(index: number): void;
  setShowReadProgress(on: boolean): void;
  setAutoMarkRead(on: boolean): void;
}
