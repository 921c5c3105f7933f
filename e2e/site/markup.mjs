// Pages of the generated catalogue, written in the markup of the real site's theme (front page
// rows, series page with its "Genres:" paragraph and nested issue list, issue page whose first
// image is the site logo). Every link is absolute on the fixture site's own origin, as the real
// site writes them.
import { catalogue, findIssue, findSeries, search } from './catalogue.mjs';

/** The content type every page of the site is served with, as the real site sends it. */
export const HTML = 'text/html; charset=UTF-8';

export function escapeHtml(text) {
  return String(text)
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;')
    .replace(/'/g, '&#039;');
}

const logoPath = 'wp-content/uploads/2020/02/logo-main-1.svg';

export function coverPath(series) {
  return `images/cover/${series.slug}.svg`;
}

export function pagePath(issue, n) {
  return `images/page/${issue.slug}/${n}.svg`;
}

function head(title) {
  return `<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="UTF-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>${escapeHtml(title)} | Read All Comics Online</title>
<style>body{font-family:sans-serif;background:#eee}.list-story{list-style:none}</style>
<script>window.dataLayer = window.dataLayer || [];</script>
</head>
`;
}

function header(base) {
  return `<body class="home blog custom-background wp-theme-pinbin">
  <header class="site-header">
    <div class="logo">
      <a href="${base}">
        <img src="${base}${logoPath}" alt="Logo">
      </a>
    </div>
    <div class="site-search">
      <form action="${base}" class="htp-search-form" role="search" method="get">
        <input type="search" name="story" class="htp-search-field" autocomplete="off" placeholder="Search series here ...">
        <input type="hidden" name="s" value=""><input type="hidden" name="type" value="comic">
        <button type="submit" class="htp-search-submit">Search</button>
      </form>
    </div>
    <nav><ul class="menu"><li><a href="${base}">Home</a></li></ul></nav>
  </header>
`;
}

function footer(base) {
  return `<noscript><img src="${base}wp-content/plugins/chp-ads-block-detector/assets/img/icon.png" alt="Ads Blocker Image"></noscript>
<footer class="site-footer"><a href="${base}">Read All Comics</a></footer>
</body>
</html>
`;
}

/** One front-page row (also used by the search results), as the real theme writes it. */
function seriesRow(base, series) {
  const link = `${base}category/${series.slug}/`;
  const latest = series.issues[series.issues.length - 1];
  return `
<li style="display:flex;gap:12px;margin-bottom:15px;align-items:center;">

<a href="${link}" class="book-link">

<div class="book-wrap">


<img
src="${base}${coverPath(series)}"
alt="${escapeHtml(series.title)}"
class="book-cover"
loading="lazy"
>


</div>

</a>

<div class="cat-info">

<a href="${link}" class="cat-title">
${escapeHtml(series.title)}</a>

<div class="cat-publisher">
<span style="font-size:11px;">Publisher:</span> ${escapeHtml(series.publisher)}</div>

<div class="cat-genres">
<span style="font-size:11px;">Genres:</span> ${escapeHtml(series.genres)}</div>

<div class="cat-total-issues">
    <span style="font-size:11px;">Year:</span>

<span class="cat-vol">
${series.year}</span>

 -

<span class="issue-count">
${series.issues.length} Issues
</span>

</div>
${
  latest
    ? `
<div class="latest-row">

<span style="font-size:11px;">Latest:</span>

<a href="${base}${latest.slug}/" class="latest-chapter">
${escapeHtml(latest.title)}</a>

</div>
`
    : ''
}
<div class="latest-date">
Updated: May 8, 2026</div>

</div>

</li>
`;
}

export function frontPage(base) {
  // The real front page starts with bytes before its DOCTYPE (quirks mode); so does this one.
  return `
<div id="top"></div>

${head('Read All Comics Online For Free')}${header(base)}
<div class="index-wrapper">

<ul class="list-story categories">
${catalogue.map((s) => seriesRow(base, s)).join('')}
</ul>
</div>
${footer(base)}`;
}

/** Search results among the catalogue, or among the series given in `among`. */
export function searchPage(base, query, among = undefined) {
  const { series, issues } = search(query, among ? { among } : {});
  const issueItems = issues
    .map(
      ({ issue }) => `
<li>
<a href="${base}${issue.slug}/">
${escapeHtml(issue.title)}</a>
</li>
`,
    )
    .join('');
  const empty = series.length === 0 && issues.length === 0 ? '<p class="no-results">No comics found.</p>' : '';
  return `${head(`Search results for ${query}`)}${header(base)}
<div class="index-wrapper">
<h2 class="search-title">Search results for: ${escapeHtml(query)}</h2>
${empty}
<ul class="list-story categories">
${series.map((s) => seriesRow(base, s)).join('')}${issueItems}
</ul>
</div>
${footer(base)}`;
}

export function seriesPage(base, slug, series = findSeries(slug)) {
  if (!series) return undefined;
  const cover = series.hostile ? "javascript:alert('xss')" : `${base}${coverPath(series)}`;
  const description = series.description.map((p) => `<p>${escapeHtml(p)}</p>`).join('\n');
  const issueLinks = series.issues
    .slice()
    .reverse()
    .map(
      (issue) => `            <li>
            <a href="${base}${issue.slug}/">
                ${escapeHtml(issue.title)}            </a>
        </li>
`,
    )
    .join('');
  const hostileLinks = series.hostile
    ? `            <li>
            <a href="javascript:alert('xss')">
                &lt;img src=x onerror=alert('xss')&gt; Bonus issue            </a>
        </li>
`
    : '';
  return `${head(series.title)}${header(base)}
<div class="index-wrapper">
<center><div class="description-archive" >

<p><img style="width: 150px;float: right;" src="${cover}" /></p>
<h1 style="padding-left: 30px;font-size: 220%;line-height:35px"><b>${escapeHtml(series.title)}</b></h1>
<div class="b" style="padding-left: 30px;padding-right: 30px">
<p>Genres: <strong>${escapeHtml(series.genres)}</strong><br />
  Publisher: <strong>${escapeHtml(series.publisher)}</strong></p>
<hr class="style-six">
${description}
</div>

<hr class="style-six">
			<h2 style="padding-left: 20px; padding-top: 10px; "><strong><span style="color: #ff0000; ">Issue List:</span></strong> ▼</h2>

<div class="group-box list" style="padding-left: 20px;">
			<ul class="list-story">
			<ul class="list-story">
${hostileLinks}${issueLinks}    </ul>

			</ul>
					</div>
</div></center>
</div>
${footer(base)}`;
}

/** `found` and `imagePath` default to the catalogue's issue and its SVG pages. */
export function issuePage(base, slug, found = findIssue(slug), imagePath = pagePath) {
  if (!found) return undefined;
  const { series, issue } = found;
  const images = [];
  for (let n = 1; n <= issue.pages; n++) {
    images.push(`<p>        <img decoding="async" src="${base}${imagePath(issue, n)}"     ></p>`);
  }
  if (series.hostile) {
    images.unshift(`<p>        <img decoding="async" src="javascript:alert('xss')"     ></p>`);
    images.push(`<p>        <img decoding="async" src="x" onerror="alert('xss')"     ></p>`);
  }
  const index = series.issues.indexOf(issue);
  const options = series.issues
    .slice()
    .reverse()
    .map((other) => `	    	<option value="${base}${other.slug}/"${other === issue ? ' selected' : ''}>${escapeHtml(other.title)}</option>`)
    .join('\n');
  const prev = index > 0 ? `<a class="prev" href="${base}${series.issues[index - 1].slug}/">« Prev</a>` : '';
  const next =
    index < series.issues.length - 1 ? `<a class="next" href="${base}${series.issues[index + 1].slug}/">Next »</a>` : '';
  return `${head(issue.title)}${header(base)}
<div class="index-wrapper" style="background:#fff; padding:20px 0px 10px 0px;">
<center><h3 align="center" style="font-size: 16px;">You are reading the series:</h3>
<div style="font-size: 11px;padding-top:5px;line-height: 1.2;" class="pinbin-category" ><center><a href="${base}category/${series.slug}/" rel="category tag">${escapeHtml(series.title)}</a></center></div>
<h3 style="color: #0363df;font-size: 19px; padding-top:5px;"><strong>${escapeHtml(issue.title)}</strong></h3>

<center>
${images.join('\n')}
</center>

<div style="padding-top: 10px;"><center>
	<select name="" onchange="javascript:location.href = this.value;">
${options}
	</select>
${prev} ${next}
</center></div>
</center>
</div>
${footer(base)}`;
}

export function notFoundPage(base) {
  return `${head('Page not found')}${header(base)}
<div class="index-wrapper"><h1 class="page-title">Oops! That page can&rsquo;t be found.</h1></div>
${footer(base)}`;
}
