// The opener's page script in a DOM: which clicks it takes over and hands to opener_open_url.
//   node opener_page_script.test.mjs <print_page_scripts binary>
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { test } from 'node:test';
import assert from 'node:assert/strict';

// jsdom comes from the project's node_modules, found from the source tree.
const require = createRequire(new URL('../../package.json', import.meta.url));
const { JSDOM, VirtualConsole } = require('jsdom');

const script = execFileSync(process.argv[2], { encoding: 'utf8' });

function page({ bridge = true } = {}) {
  const dom = new JSDOM('<!doctype html><body></body>', {
    url: 'https://app.example/',
    runScripts: 'outside-only',
    // Links the script leaves alone would navigate, which jsdom only reports as missing.
    virtualConsole: new VirtualConsole(),
  });
  const { window } = dom;
  const calls = [];
  if (bridge) {
    window.__INKVOYAGE__ = {
      invoke: (cmd, args) => {
        calls.push(JSON.parse(JSON.stringify([cmd, args])));
        return Promise.resolve();
      },
    };
  }
  window.eval(script);
  const click = (html, init = {}, pick = (root) => root.firstElementChild) => {
    const root = window.document.createElement('div');
    root.innerHTML = html;
    window.document.body.appendChild(root);
    const event = new window.MouseEvent('click', { bubbles: true, cancelable: true, button: 0, ...init });
    pick(root).dispatchEvent(event);
    root.remove();
    return event.defaultPrevented;
  };
  return { window, calls, click };
}

test('links that ask for a new frame, or Control/Shift clicks, go to the system opener', () => {
  const cases = [
    ['<a href="https://example.com/x" target="_blank">x</a>', {}, 'https://example.com/x'],
    ['<a href="http://example.com/">x</a>', { ctrlKey: true }, 'http://example.com/'],
    ['<a href="mailto:me@example.com">x</a>', { ctrlKey: true }, 'mailto:me@example.com'],
    ['<a href="tel:+4412345">x</a>', { shiftKey: true }, 'tel:+4412345'],
    ['<a href="/relative/page" target="_blank">x</a>', {}, 'https://app.example/relative/page'],
  ];
  for (const [html, init, url] of cases) {
    const { calls, click } = page();
    assert.equal(click(html, init), true, html);
    assert.deepEqual(calls, [['opener_open_url', { url }]], html);
  }
});

test('a click on an element inside the link counts for the link', () => {
  const { calls, click } = page();
  const prevented = click('<a href="https://example.com/" target="_blank"><span><b>deep</b></span></a>', {},
    (root) => root.querySelector('b'));
  assert.equal(prevented, true);
  assert.equal(calls.length, 1);
});

test('every other click is left to the web view', () => {
  const cases = [
    ['<a href="https://example.com/">plain link</a>', {}],
    ['<a href="https://example.com/" target="_blank">x</a>', { metaKey: true }],
    ['<a href="https://example.com/" target="_blank">x</a>', { altKey: true }],
    ['<a href="https://example.com/" target="_blank">x</a>', { button: 1 }],
    ['<a href="https://example.com/" target="_self">x</a>', {}],
    ['<a target="_blank">no address</a>', {}],
    ['<a href="javascript:void(0)" target="_blank">x</a>', {}],
    ['<a href="ftp://example.com/" target="_blank">x</a>', {}],
    ['<a href="file:///etc/passwd" target="_blank">x</a>', { ctrlKey: true }],
    ['<span>not a link</span>', { ctrlKey: true }],
  ];
  for (const [html, init] of cases) {
    const { calls, click } = page();
    assert.equal(click(html, init), false, html);
    assert.deepEqual(calls, [], html);
  }
});

test('a click an earlier handler cancelled, or a page without the bridge, is not taken', () => {
  const { window, calls, click } = page();
  const cancel = (event) => event.preventDefault();
  window.document.addEventListener('click', cancel, { capture: true });
  click('<a href="https://example.com/" target="_blank">x</a>');
  assert.deepEqual(calls, []);
  window.document.removeEventListener('click', cancel, { capture: true });

  const foreign = page({ bridge: false });
  assert.equal(foreign.click('<a href="https://example.com/" target="_blank">x</a>'), false);
});
