// The four tab pages; the shell shows one of them whenever no detail view is open.
export type TabId = 'home' | 'search' | 'favourites' | 'settings';
