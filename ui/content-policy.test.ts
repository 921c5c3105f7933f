import { createHash } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { inlineScriptHashes, interfaceContentPolicy } from './content-policy';

const sha256 = (text: string) => `sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}`;

describe('the interface document content policy', () => {
  it('hashes exactly the text of each inline script, byte for byte, and no script with a source', () => {
    const first = '(function(){"use strict";document.title="…"})();';
    const second = '\n  console.log(1)\n';
    const html =
      `<head><script type="module" crossorigin src="/assets/index-A1.js"></script><script>${first}</script>` +
      `</head><body><script type="text/javascript">${second}</script><script src="/x.js" defer></script></body>`;
    expect(inlineScriptHashes(html)).toEqual([sha256(first), sha256(second)]);
    expect(inlineScriptHashes(html)).not.toContain(sha256(first.trim() + ' '));
    expect(inlineScriptHashes('<head></head>')).toEqual([]);
  });

  it('admits inline scripts by their hashes only, never every inline script', () => {
    const policy = interfaceContentPolicy('https://127.0.0.1:18443/', ['sha256-AAA=', 'sha256-BB+/']);
    expect(policy).toContain("script-src 'self' 'sha256-AAA=' 'sha256-BB+/';");
    expect(policy).toContain('connect-src \'self\' https://127.0.0.1:18443;');
    expect(policy).not.toContain('unsafe');
    expect(interfaceContentPolicy('https://comics.example/')).toContain("script-src 'self';");
  });
});
