// The network's faults in a plain browser: each screen's page request meets no answer, silence
// after the headers, a drip, a reset, a slow steady pace, or a stopped site, and ends in its
// content or its message in time; the app stays usable.
import assert from 'node:assert/strict';
import { beforeEach, describe, it } from 'node:test';
import { applyFault, faultWalk, stallSeconds } from '../shared/network-journeys.mjs';
import { journeyEnvironment, newProfile, screenOf } from './journey-harness.mjs';

describe('network faults (chromium, browser mode)', () => {
  const env = journeyEnvironment();
  const limitSeconds = stallSeconds();
  const stalled = () => `timeout of ${limitSeconds * 1000}ms exceeded`;
  beforeEach(async () => {
    await env.site.start();
    env.site.clearFaults();
    env.site.release();
  });

  const faults = [
    { name: 'no answer', knobs: 'hang=1', message: stalled },
    { name: 'headers, then silence', knobs: 'silence=1', message: stalled },
    { name: 'a byte every 3 s', knobs: 'drip=3000', message: stalled },
    { name: 'a reset in the middle of the body', knobs: 'reset=1', message: () => 'Network Error' },
    { name: 'a slow but steady 3 KB/s', knobs: 'rate=3072', message: () => null },
    { name: 'the site stopped', offline: true, message: () => 'Network Error' },
  ];

  for (const fault of faults) {
    it(`${fault.name}: every screen ends in its content or its message, and search works after`, async (t) => {
      const profile = await newProfile(env.browser, env.server.origin);
      try {
        await applyFault(env.site, fault, 'home');
        const screen = screenOf(await profile.open(), profile);
        const took = await faultWalk(screen, env.site, fault, { limitSeconds, shownAt: Date.now() });
        t.diagnostic(`ended after (ms): ${JSON.stringify(took)}`);
        assert.deepEqual(profile.pageErrors, [], 'no uncaught error in the page');
      } finally {
        env.site.clearFaults();
        await profile.close();
      }
    });
  }
});
