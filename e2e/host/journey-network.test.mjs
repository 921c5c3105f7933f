// The network's faults in the app window: each screen's page request meets no answer, silence
// after the headers, a drip, a reset, a slow steady pace, or a stopped site, and ends in its
// content or the host's message in time; the app stays usable.
import { after, before, beforeEach, describe, it } from 'node:test';
import { inApp } from './app.mjs';
import { fixtureSite } from '../shared/fixture-site.mjs';
import { applyFault, faultWalk, stallSeconds } from '../shared/network-journeys.mjs';

describe('network faults (app window)', () => {
  let site;
  const limitSeconds = stallSeconds();

  before(async () => {
    site = await fixtureSite();
  });
  after(async () => {
    await site?.stop();
  });
  beforeEach(async () => {
    await site.start();
    site.clearFaults();
    site.release();
  });

  const faults = [
    { name: 'no answer', knobs: 'hang=1', message: (url) => `error waiting for a response for url (${url})` },
    { name: 'headers, then silence', knobs: 'silence=1', message: (url) => `error reading a stalled body for url (${url})` },
    { name: 'a byte every 3 s', knobs: 'drip=3000', message: (url) => `error reading a stalled body for url (${url})` },
    // The host passes on what the connection reported; the reset is in it.
    { name: 'a reset in the middle of the body', knobs: 'reset=1', message: () => /reset by peer/i },
    { name: 'a slow but steady 3 KB/s', knobs: 'rate=3072', message: () => null },
    { name: 'the site stopped', offline: true, message: (url) => `error sending request for url (${url})` },
  ];

  for (const fault of faults) {
    it(`${fault.name}: every screen ends in its content or its message, and search works after`, async (t) => {
      await applyFault(site, fault, 'home');
      try {
        await inApp(
          `network-${fault.knobs?.split('=')[0] ?? 'offline'}`,
          async (app) => {
            const took = await faultWalk(app, site, fault, { limitSeconds, shownAt: Date.now() });
            t.diagnostic(`ended after (ms): ${JSON.stringify(took)}`);
          },
          { site },
        );
      } finally {
        site.clearFaults();
      }
    });
  }
});
