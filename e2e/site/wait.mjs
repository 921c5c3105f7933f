#!/usr/bin/env node
// Waits until the fixture site on 127.0.0.1:PORT answers, or fails after the timeout.
// usage: wait.mjs [--port N] [--timeout MS]
import { request } from 'node:https';
import { DEFAULT_PORT } from './port.mjs';

function parse(argv) {
  const options = { port: DEFAULT_PORT, timeout: 30000 };
  for (let i = 0; i < argv.length; i++) {
    const name = argv[i];
    const value = argv[++i];
    if ((name !== '--port' && name !== '--timeout') || !/^[0-9]+$/.test(value ?? '')) {
      throw new Error(`usage: wait.mjs [--port N] [--timeout MS] (bad argument ${name})`);
    }
    options[name.slice(2)] = Number(value);
  }
  return options;
}

function probe(port) {
  return new Promise((done) => {
    // Only asks whether something answers; the certificate is checked by the real clients.
    const req = request(
      { host: '127.0.0.1', port, path: '/_ready', method: 'GET', rejectUnauthorized: false, timeout: 2000 },
      (res) => {
        res.resume();
        done(res.statusCode === 200);
      },
    );
    req.on('timeout', () => req.destroy());
    req.on('error', () => done(false));
    req.end();
  });
}

let options;
try {
  options = parse(process.argv.slice(2));
} catch (error) {
  console.error(error.message);
  process.exit(2);
}
const deadline = Date.now() + options.timeout;
for (;;) {
  if (await probe(options.port)) process.exit(0);
  if (Date.now() >= deadline) {
    console.error(`fixture site on port ${options.port} did not answer within ${options.timeout} ms`);
    process.exit(1);
  }
  await new Promise((r) => setTimeout(r, 100));
}
