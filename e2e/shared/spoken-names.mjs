// What a listener should hear from the controls the journeys pass, worked out from the fixture
// catalogue and the fixed texts of the look: both tiers hold the engine's accessibility tree (the
// app's over AT-SPI, chromium's own) against these.
import { catalogue } from '../site/catalogue.mjs';

/** The catalogue site's genre text as the cards show it: split at commas, empties out, four at most. */
function cardGenres(genres) {
  return genres
    .split(',')
    .map((genre) => genre.trim())
    .filter((genre) => genre !== '')
    .slice(0, 4);
}

/**
 * The first eight series of the front page as cards: named by the title alone, described by the
 * badge, publisher, latest issue, issue count and genres in the order shown.
 */
export function homeCards() {
  return catalogue.slice(0, 8).map((series) => ({
    name: series.title,
    description: [
      'Series',
      series.publisher,
      series.issues.at(-1).title,
      `${series.issues.length} Issues`,
      ...cardGenres(series.genres),
    ].join(', '),
  }));
}

/** A series' issue rows, in the site's order (newest first): number and title heard apart. */
export function issueRowNames(series) {
  return [...series.issues].reverse().map((issue, index) => `${index + 1}, ${issue.title}`);
}

/** A control heard as its name, with no description and, for a toggle, whether it is pressed. */
const plain = (name, pressed) => (pressed === undefined ? { name, description: '' } : { name, description: '', pressed });

export const sidebarControls = ['Home', 'Search', 'Favourites', 'Settings'].map((name) => plain(name));

/** The Search page with nothing searched: the button, then the chips with "All" pressed. */
export const searchControls = [
  plain('Search'),
  ...['All', 'Series', 'Issues', 'Action', 'Horror', 'Sci-Fi'].map((name, i) => plain(name, i === 0)),
];

/** The Favourites page's genre chips, "All genres" pressed. */
export const favouritesControls = ['All genres', 'Action', 'Horror', 'Superhero', 'Sci-Fi', 'Mature'].map((name, i) =>
  plain(name, i === 0),
);

/** Settings at first start: soft dark and red chosen, both switches on. */
export const settingsControls = [
  ...['Soft dark', 'Pure black', 'Pure white'].map((name, i) => plain(name, i === 0)),
  ...['Red', 'Orange', 'Yellow', 'Green', 'Blue', 'Purple', 'Pink'].map((name, i) => plain(name, i === 0)),
  plain('Show read progress', true),
  plain('Auto-mark as read', true),
];

/** The series view's save button, before and after the series is saved. */
export const saveButton = { unsaved: plain('Save series', false), saved: plain('Saved to favourites', true) };
