// The rows of a series' issue list, built as plain DOM: a series can list about a thousand
// issues, and rows the view framework does not track cost it nothing to compare or to remove
// when the view closes (the list leaves the page in one step).
import type { IssueLink } from '../../site/types';

function span(className: string, text: string): HTMLSpanElement {
  const element = document.createElement('span');
  element.className = className;
  element.textContent = text;
  return element;
}

/**
 * What a screen reader calls a row. Read from its content the row runs its number into its title
 * ("1Distant Legion"), as the two sit in separate grid cells with nothing between them; the comma
 * also keeps a title that starts with a number from merging with the row's.
 */
function issueRowName(issue: IssueLink, index: number): string {
  return `${index + 1}, ${issue.title}`;
}

/** The row of the issue at `index` (0-based); it is numbered from 1 and found again by its index. */
export function issueRow(issue: IssueLink, index: number): HTMLLIElement {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'issue-card';
  button.dataset.index = String(index);
  button.dataset.focusKey = String(index);
  button.setAttribute('aria-label', issueRowName(issue, index));
  const chevron = span('issue-card-chevron', '›');
  chevron.setAttribute('aria-hidden', 'true');
  // The space is not drawn (white space between grid cells makes no box) but keeps number and
  // title apart for anything that reads the row's text.
  button.append(span('issue-card-num', String(index + 1)), ' ', span('issue-card-title', issue.title), chevron);
  const row = document.createElement('li');
  row.append(button);
  return row;
}

/** The rows from `start` up to `end`, in one fragment, ready to append. */
export function issueRows(comics: IssueLink[], start: number, end: number): DocumentFragment {
  const fragment = document.createDocumentFragment();
  for (let index = start; index < Math.min(end, comics.length); index++) {
    fragment.append(issueRow(comics[index]!, index));
  }
  return fragment;
}
