// Scripts the benchmark runs inside the page, the same in both programs: function bodies that
// read their arguments from `arguments` (WebDriver's execute and the chromium adaptor agree).

/**
 * Watches the next click into an issue: when the reader's pages appear (issue page fetched and
 * parsed, reader drawn), when page 1 has arrived, and when page 1 and pages 1–3 are drawn: a
 * frame has been drawn after the page was painted into its canvas or, where it shows its image
 * (a failed or unpainted page, or a reader without canvases, as in older builds), after the
 * image's decode resolved (two frames after either). Times are milliseconds after the click, in
 * `window.__benchOpen`.
 *
 * The steps between, for tracing the opening: the interface's mark once the issue page is
 * fetched and parsed (`inkvoyage:page-content`, where the build sets it), the reader's blocks in
 * the document (a mutation observer: before layout and paint), page 1's request and response
 * (resource timing), page 1 painted into its canvas; and every animation frame from the click
 * until pages 1–3 are drawn (the longest gap, the gaps over 50 ms).
 */
export const WATCH_OPEN = `
  const w = (window.__benchOpen = {
    click: null, content: null, committed: null, reader: null, requested: null, response: null,
    loaded: null, painted: null, first: null, three: null, longestFrame: 0, framesOver50: 0, marks: [], longFrames: [],
  });
  // The buffer holds 250 entries; the click's own must find room.
  performance.clearResourceTimings();
  document.addEventListener('click', () => { w.click = performance.now(); }, { capture: true, once: true });
  const since = () => performance.now() - w.click;
  const afterTwoFrames = (done) => requestAnimationFrame(() => requestAnimationFrame(() => done(since())));
  const arrived = (frame) => {
    const img = frame.querySelector('img');
    return img instanceof HTMLImageElement && img.complete && img.naturalWidth > 0;
  };
  const showsImage = (frame) => !frame.querySelector('canvas') || frame.dataset.shows === 'image';
  // Resolves once the page is drawn, or null while it is not ready to be waited for.
  const drawn = (frame) => {
    if (frame.hasAttribute('data-painted')) return Promise.resolve();
    if (showsImage(frame) && arrived(frame)) return frame.querySelector('img').decode().catch(() => {});
    return null;
  };
  let firstUrl = null;
  const watcher = new MutationObserver(() => {
    if (w.click === null) return;
    const frame = document.querySelector('.reader-page-inner');
    if (!frame) return;
    if (w.committed === null) w.committed = since();
    const src = frame.querySelector('img')?.getAttribute('src');
    if (src && firstUrl === null) firstUrl = new URL(src, location.href).href;
    if (w.painted === null && frame.hasAttribute('data-painted')) {
      w.painted = since();
      watcher.disconnect();
    }
  });
  watcher.observe(document.body, { childList: true, subtree: true, attributes: true, attributeFilter: ['src', 'data-painted'] });
  const resourceTimes = () => {
    if (firstUrl === null || w.response !== null) return;
    const entry = performance.getEntriesByName(firstUrl).find((e) => e.startTime >= w.click);
    if (entry && entry.responseEnd > 0) {
      w.requested = entry.startTime - w.click;
      w.response = entry.responseEnd - w.click;
    }
  };
  let askedFirst = false;
  let askedThree = false;
  let loaded = false;
  let lastFrame = null;
  const poll = (now) => {
    if (w.click !== null && w.three === null) {
      if (lastFrame !== null && now > w.click) {
        const gap = now - Math.max(lastFrame, w.click);
        if (gap > w.longestFrame) w.longestFrame = gap;
        if (gap > 50) {
          w.framesOver50 += 1;
          w.longFrames.push([Math.round(Math.max(lastFrame, w.click) - w.click), Math.round(gap)]);
        }
      }
      lastFrame = now;
    }
    const frames = document.querySelectorAll('.reader-page-inner');
    if (w.click !== null && w.content === null) {
      const mark = performance.getEntriesByName('inkvoyage:page-content').find((e) => e.startTime >= w.click);
      if (mark) w.content = mark.startTime - w.click;
    }
    if (w.click !== null && frames.length > 0) {
      if (w.reader === null) w.reader = since();
      resourceTimes();
      if (!loaded && (arrived(frames[0]) || frames[0].hasAttribute('data-painted'))) {
        loaded = true;
        w.loaded = since();
      }
      const first = !askedFirst && drawn(frames[0]);
      if (first) {
        askedFirst = true;
        first.then(() => afterTwoFrames((t) => (w.first = t)));
      }
      const three = askedThree ? [] : [...frames].slice(0, 3).map(drawn);
      if (!askedThree && three.every(Boolean)) {
        askedThree = true;
        Promise.all(three).then(() => afterTwoFrames((t) => {
          w.three = t;
          watcher.disconnect();
          resourceTimes();
          w.marks = performance.getEntriesByType('mark')
            .filter((e) => e.name.startsWith('inkvoyage:') && e.startTime >= w.click)
            .map((e) => [e.name.slice(10), Math.round(e.startTime - w.click)]);
        }));
      }
    }
    if (w.three === null || w.response === null && firstUrl !== null && since() < 5000) requestAnimationFrame(poll);
  };
  requestAnimationFrame(poll);`;

export const OPEN_RESULT = `
  const w = window.__benchOpen;
  return w && w.first !== null && w.three !== null ? w : null;`;

/**
 * Scrolls the reader `arguments[0]` px every `arguments[1]` ms (each step waits for the timer
 * after the one before, so a busy main thread makes the schedule slip) down to the end and,
 * unless `arguments[2]` is false, back to the top, while recording every animation frame.
 */
export const START_SCROLL = `
  const [px, everyMs, andBack] = arguments;
  const scroller = document.querySelector('.reader-scroll');
  const r = (window.__benchScroll = { done: false, frames: [], steps: 0, start: performance.now(), end: 0, bottom: 0 });
  const frame = (t) => {
    r.frames.push(t);
    if (!r.done) requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  let direction = 1;
  const step = () => {
    scroller.scrollTo({ top: scroller.scrollTop + direction * px, behavior: 'instant' });
    r.steps += 1;
    if (direction > 0 && scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 1) {
      r.bottom = performance.now() - r.start;
      if (!andBack) {
        r.end = performance.now();
        r.done = true;
        return;
      }
      direction = -1;
    } else if (direction < 0 && scroller.scrollTop <= 0) {
      r.end = performance.now();
      r.done = true;
      return;
    }
    setTimeout(step, everyMs);
  };
  setTimeout(step, everyMs);`;

/** The scroll run's figures once it has ended, else null. */
export const SCROLL_RESULT = `
  const [everyMs] = arguments;
  const r = window.__benchScroll;
  if (!r || !r.done) return null;
  const gaps = [];
  for (let i = 1; i < r.frames.length; i++) gaps.push(r.frames[i] - r.frames[i - 1]);
  gaps.sort((a, b) => a - b);
  const elapsed = r.end - r.start;
  return {
    steps: r.steps,
    elapsed,
    slip: elapsed / (r.steps * everyMs) - 1,
    frames: r.frames.length,
    over50: gaps.filter((g) => g > 50).length,
    over100: gaps.filter((g) => g > 100).length,
    p95: gaps.length ? gaps[Math.min(gaps.length - 1, Math.floor(gaps.length * 0.95))] : 0,
    worst: gaps.length ? gaps[gaps.length - 1] : 0,
  };`;

/** Page blocks, their image addresses and heights, for checking that nothing moved. */
export const PAGE_STATE = `
  return [...document.querySelectorAll('.reader-page')].map((page) => {
    const img = page.querySelector('img');
    return { src: img.getAttribute('src'), height: page.getBoundingClientRect().height };
  });`;

/**
 * Fetches the page at `arguments[0]` the way the interface does (through the host's bridge in
 * the app, with fetch in a browser) and calls back with the milliseconds it took and its length.
 */
export const TIME_FETCH = `
  const [url, done] = arguments;
  const start = performance.now();
  const bridge = window.__INKVOYAGE__;
  const viaBridge = async () => {
    const rid = await bridge.invoke('http_fetch', { method: 'GET', url, headers: [], connectTimeout: 25000 });
    const sent = await bridge.invoke('http_send', { rid });
    let length = 0;
    for (;;) {
      const piece = await bridge.invoke('http_read_body', { rid: sent.rid });
      if (piece.length <= 4) break;
      length += piece.length;
    }
    return length;
  };
  const viaFetch = async () => (await (await fetch(url)).text()).length;
  (bridge ? viaBridge() : viaFetch()).then(
    (length) => done({ ms: performance.now() - start, length }),
    (error) => done({ error: String(error) }));`;
