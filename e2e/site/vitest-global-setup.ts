// Starts one fixture site for the whole vitest run. The CA is made (or reused) before the test
// workers start, and NODE_EXTRA_CA_CERTS set here is inherited by the forked workers, so their
// own fetch trusts the site exactly as a browser that trusts the CA would.
import type { TestProject } from 'vitest/node';
import { join, resolve } from 'node:path';
import { startFixtureSite } from './server.mjs';

declare module 'vitest' {
  export interface ProvidedContext {
    fixtureSiteUrl: string;
    fixtureSiteLogFile: string;
  }
}

export default async function setup(project: TestProject): Promise<() => Promise<void>> {
  const stateDir =
    process.env.INKVOYAGE_FIXTURE_STATE_DIR || resolve(__dirname, '..', '..', 'build', 'fixture-site-vitest');
  // A log of its own, so a site started on the usual port from the same directory keeps access.log.
  const site = await startFixtureSite({ port: 0, stateDir, logFile: join(stateDir, 'vitest-access.log') });
  process.env.NODE_EXTRA_CA_CERTS = site.caFile;
  project.provide('fixtureSiteUrl', site.url);
  project.provide('fixtureSiteLogFile', site.logFile);
  return () => site.close();
}
