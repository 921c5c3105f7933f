// Records of the user's library state.

export type ThemeId = 'default' | 'pureBlack' | 'pureWhite';

export interface AccentColour {
  name: string;
  hex: string;
}

export interface AppPreferences {
  accentIndex: number;
  theme: ThemeId;
}

export interface FavouriteEntry {
  title: string;
  link: string;
  img?: string;
  tags: string[];
}

export interface ContinueEntry {
  slug: string;
  title: string;
  updatedAt: string;
  img?: string;
  publisher?: string;
  lastIssueTitle?: string;
}

/** Input of upsertContinueEntry. */
export interface ContinueUpsert {
  slug: string;
  title: string;
  img?: string;
  publisher?: string;
  lastIssueTitle?: string;
  replaceSlug?: string;
}
