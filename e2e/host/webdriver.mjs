// A small W3C WebDriver client over plain HTTP, enough to drive the app through Debian's
// WebKitWebDriver: sessions, scripts, elements, keys, alerts and screenshots.
import { spawn } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { createServer } from 'node:net';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

export class WebDriverError extends Error {
  constructor(method, path, status, value) {
    super(`${method} ${path}: ${status} ${value?.error ?? ''}: ${value?.message ?? JSON.stringify(value)}`);
    this.status = status;
    this.error = value?.error;
  }
}

export async function freePort() {
  return new Promise((done, fail) => {
    const server = createServer();
    server.on('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

/** Process ids of every descendant of `pid`, read from /proc (children before grandchildren). */
export function descendants(pid) {
  const parents = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      // The command name may hold spaces and parentheses: the fields follow its last ')'.
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(name), Number(fields[1]));
    } catch {
      // gone meanwhile
    }
  }
  const found = [];
  const queue = [pid];
  while (queue.length) {
    const parent = queue.shift();
    for (const [child, ppid] of parents) {
      if (ppid === parent) {
        found.push(child);
        queue.push(child);
      }
    }
  }
  return found;
}

/**
 * Starts WebKitWebDriver on a free loopback port with `env` (which the app it starts inherits)
 * and waits until it answers. With `target` ("127.0.0.1:port") it starts nothing: each session
 * attaches to the app already running with its inspector server there.
 */
export async function startDriver({ env, driverPath = '/usr/bin/WebKitWebDriver', target }) {
  const port = await freePort();
  const args = [`--port=${port}`, ...(target ? [`--target=${target}`] : [])];
  const child = spawn(driverPath, args, { env, stdio: ['ignore', 'ignore', 'inherit'] });
  const exited = new Promise((done) => child.once('exit', done));
  const base = `http://127.0.0.1:${port}`;
  const end = Date.now() + 15000;
  for (;;) {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver ended with status ${child.exitCode}`);
    const ok = await fetch(`${base}/status`).then((r) => r.ok, () => false);
    if (ok) break;
    if (Date.now() > end) throw new Error('WebKitWebDriver did not answer');
    await sleep(50);
  }
  return {
    base,
    pid: child.pid,
    /** Ends the driver and anything it started that is still running. */
    async stop() {
      const stray = descendants(child.pid);
      child.kill('SIGTERM');
      for (const pid of stray.reverse()) {
        try {
          process.kill(pid, 'SIGKILL');
        } catch {
          // already gone
        }
      }
      await Promise.race([exited, sleep(3000)]);
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
    },
  };
}

async function request(base, method, path, body) {
  const response = await fetch(base + path, {
    // No command of a journey takes a minute; a stuck one fails the test instead of the run.
    signal: AbortSignal.timeout(60000),
    method,
    headers: { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const data = await response.json();
  if (!response.ok) throw new WebDriverError(method, path, response.status, data.value);
  return data.value;
}

export class Session {
  static async create(base, capabilities) {
    const created = await request(base, 'POST', '/session', { capabilities: { alwaysMatch: capabilities } });
    return new Session(base, created.sessionId);
  }

  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  call(method, path, body) {
    return request(this.base, method, `/session/${this.id}${path}`, body);
  }

  /** Runs `script` (a function body; arguments in `arguments`) in the page and returns its value. */
  execute(script, ...args) {
    return this.call('POST', '/execute/sync', { script, args });
  }

  /** Runs `script` with a completion callback as its last argument. */
  executeAsync(script, ...args) {
    return this.call('POST', '/execute/async', { script, args });
  }

  async find(css) {
    return this.call('POST', '/element', { using: 'css selector', value: css });
  }

  async findAll(css) {
    return this.call('POST', '/elements', { using: 'css selector', value: css });
  }

  click(element) {
    return this.call('POST', `/element/${element[ELEMENT]}/click`, {});
  }

  sendKeys(element, text) {
    return this.call('POST', `/element/${element[ELEMENT]}/value`, { text });
  }

  clear(element) {
    return this.call('POST', `/element/${element[ELEMENT]}/clear`, {});
  }

  /** The text of an open alert, or null when there is none. */
  async alertText() {
    try {
      return await this.call('GET', '/alert/text');
    } catch (error) {
      if (error instanceof WebDriverError && error.error === 'no such alert') return null;
      throw error;
    }
  }

  async screenshot() {
    return Buffer.from(await this.call('GET', '/screenshot'), 'base64');
  }

  delete() {
    return request(this.base, 'DELETE', `/session/${this.id}`);
  }
}

export const keys = { enter: '\uE007', control: '\uE009', backspace: '\uE003' };
