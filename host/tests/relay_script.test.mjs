// The bridge relay in a DOM: it hands the page a bridge only in the interface's own origins, and
// passes calls and answers between the page and the message handler.
//   node relay_script.test.mjs <print_page_scripts binary>
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { test } from 'node:test';
import assert from 'node:assert/strict';

const require = createRequire(new URL('../../package.json', import.meta.url));
const { JSDOM } = require('jsdom');

const trusted = 'https://app.example';
const relay = execFileSync(process.argv[2], ['relay', trusted], { encoding: 'utf8' });

function frame(url) {
  const dom = new JSDOM('<!doctype html><head></head><body></body>', { url, runScripts: 'dangerously' });
  const { window } = dom;
  const posted = [];
  window.webkit = {
    messageHandlers: {
      inkvoyage: {
        postMessage(message) {
          posted.push(message);
          const call = JSON.parse(message.message);
          return call.cmd === 'fail' ? Promise.reject(new Error('refused')) : Promise.resolve({ echo: call.args });
        },
      },
    },
  };
  window.eval(relay);
  return { window, posted };
}

test('a frame of the interface gets the bridge; calls carry the frame origin and come back', async () => {
  const { window, posted } = frame(`${trusted}/`);
  assert.equal(typeof window.__INKVOYAGE__?.invoke, 'function');
  // Answers are made in the page's own realm: compared as JSON.
  const answer = await window.__INKVOYAGE__.invoke('load_app_preferences', { a: 1 });
  assert.equal(JSON.stringify(answer), '{"echo":{"a":1}}');
  await assert.rejects(window.__INKVOYAGE__.invoke('fail'), { message: 'refused' });
  assert.deepEqual(
    posted.map((p) => [p.origin, JSON.parse(p.message).cmd]),
    [
      [trusted, 'load_app_preferences'],
      [trusted, 'fail'],
    ],
  );
});

test('a frame of any other origin gets no bridge, even when the script runs in it', () => {
  for (const url of ['https://evil.example/', 'https://app.example:8443/', 'http://app.example/']) {
    const { window, posted } = frame(url);
    assert.equal(window.__INKVOYAGE__, undefined, url);
    assert.equal(posted.length, 0);
  }
});
