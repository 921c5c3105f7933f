// The interface document's content security policy, tried from inside the running interface in
// either tier: scripts only from the interface itself, requests only where the policy lets them go.
// Results travel through the DOM and its events, which the page and any script world share.
import assert from 'node:assert/strict';
import { runAsync } from './keyboard.mjs';

// Adds an inline script and one from `arguments[0]`; reports the policy violations seen (each
// refusal once, though every policy in force reports it: the host's header and the document's
// meta tag) and whether the inline script ran, once the foreign one has failed or loaded.
const SCRIPTS = `
  const [foreignUrl, done] = arguments;
  const violations = [];
  document.addEventListener('securitypolicyviolation', (e) => {
    const violation = e.effectiveDirective.replace(/-elem$/, '') + (e.blockedURI === 'inline' ? ' inline' : ' foreign');
    if (!violations.includes(violation)) violations.push(violation);
  });
  const inline = document.createElement('script');
  inline.textContent = 'document.documentElement.dataset.inlineScriptRan = "yes";';
  document.body.append(inline);
  const foreign = document.createElement('script');
  const finish = (outcome) => setTimeout(() => done({
    foreign: outcome,
    inlineRan: document.documentElement.dataset.inlineScriptRan === 'yes',
    violations: violations.sort(),
  }), 200);
  foreign.onload = () => finish('loaded');
  foreign.onerror = () => finish('refused');
  foreign.src = foreignUrl;
  document.body.append(foreign);`;

// Fetches each of `arguments[0]` from the page: 'answered' or 'refused' for each.
const FETCHES = `
  const [urls, done] = arguments;
  Promise.all(urls.map((url) => fetch(url).then(() => 'answered', () => 'refused'))).then(done);`;

/** An inline script and a script from the catalogue site are both refused and neither runs. */
export async function scriptPolicyJourney(screen, site) {
  const outcome = await runAsync(screen, SCRIPTS, `${site.url}_echo?script-probe`);
  assert.deepEqual(outcome, {
    foreign: 'refused',
    inlineRan: false,
    violations: ['script-src foreign', 'script-src inline'],
  });
  assert.deepEqual(site.paths((path) => path.includes('script-probe')), [], 'the foreign script was never requested');
}

/** Fetches each URL from the page; 'answered' or 'refused' for each, in order. */
export function fetchesFromPage(screen, urls) {
  return runAsync(screen, FETCHES, urls);
}

// Adds an image for each of `arguments[0]` straight into the document, past the interface's own
// checks: 'loaded' or 'failed' for each.
const IMAGES = `
  const [urls, done] = arguments;
  Promise.all(urls.map((url) => new Promise((settle) => {
    const img = new Image();
    img.onload = () => settle('loaded');
    img.onerror = () => settle('failed');
    img.src = url;
    document.body.append(img);
  }))).then((outcomes) => {
    for (const img of document.querySelectorAll('body > img')) img.remove();
    done(outcomes);
  });`;

/** Loads each URL as an image added by script, not by the interface: 'loaded' or 'failed'. */
export function imagesFromPage(screen, urls) {
  return runAsync(screen, IMAGES, urls);
}
