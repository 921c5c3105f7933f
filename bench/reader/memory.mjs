// Memory of a program with every process it started, read from /proc.
import { readFileSync, readlinkSync } from 'node:fs';
import { descendants } from '../../e2e/host/webdriver.mjs';

const MiB = 1024;

function rollup(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    return {
      rss: Number(/^Rss:\s+(\d+)/m.exec(text)?.[1] ?? 0) / MiB,
      pss: Number(/^Pss:\s+(\d+)/m.exec(text)?.[1] ?? 0) / MiB,
    };
  } catch {
    return { rss: 0, pss: 0 }; // ended meanwhile
  }
}

const read = (path) => {
  try {
    return readFileSync(path, 'utf8');
  } catch {
    return '';
  }
};

/** Whether a process renders pages: WebKit's web process or a chromium renderer. */
function isWebProcess(pid) {
  let exe = '';
  try {
    exe = readlinkSync(`/proc/${pid}/exe`);
  } catch {
    return false;
  }
  if (exe.endsWith('/WebKitWebProcess')) return true;
  // Chromium rewrites its processes' command lines as one string with spaces.
  return read(`/proc/${pid}/cmdline`).split(/[\0 ]/).includes('--type=renderer');
}

/**
 * RSS and PSS (MiB) summed over `roots` and all their descendants, and those of the web
 * processes among them (`web`).
 */
export function memoryOf(roots) {
  const pids = new Set();
  for (const root of roots) {
    pids.add(root);
    for (const pid of descendants(root)) pids.add(pid);
  }
  const total = { rss: 0, pss: 0, web: 0, webPss: 0, processes: 0 };
  for (const pid of pids) {
    const m = rollup(pid);
    if (m.rss === 0) continue;
    total.rss += m.rss;
    total.pss += m.pss;
    total.processes += 1;
    if (isWebProcess(pid)) {
      total.web += m.rss;
      total.webPss += m.pss;
    }
  }
  return total;
}

/**
 * CPU seconds (user and system) used so far by `roots` and all their descendants, and by the web
 * processes among them: what a scroll run costs, which a loaded machine slows but does not raise.
 */
export function cpuOf(roots) {
  const ticks = 100; // USER_HZ on Linux
  const total = { all: 0, web: 0 };
  for (const root of roots) {
    for (const pid of [root, ...descendants(root)]) {
      const stat = read(`/proc/${pid}/stat`);
      if (!stat) continue;
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const seconds = (Number(fields[11]) + Number(fields[12])) / ticks;
      total.all += seconds;
      if (isWebProcess(pid)) total.web += seconds;
    }
  }
  return total;
}

/** Processes below this one whose executable is `exe`, without those whose parent is one too. */
export function topProcesses(exe) {
  const found = descendants(process.pid).filter((pid) => {
    try {
      return readlinkSync(`/proc/${pid}/exe`) === exe;
    } catch {
      return false;
    }
  });
  const set = new Set(found);
  return found.filter((pid) => {
    const stat = read(`/proc/${pid}/stat`);
    const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    return !set.has(ppid);
  });
}

/** Samples `memoryOf(roots())` every `everyMs` until stopped; keeps the highest figures. */
export function peakSampler(roots, everyMs = 500) {
  const peak = { rss: 0, pss: 0, web: 0, webPss: 0 };
  const take = () => {
    const m = memoryOf(roots());
    for (const key of Object.keys(peak)) peak[key] = Math.max(peak[key], m[key]);
  };
  take();
  const timer = setInterval(take, everyMs);
  return {
    stop() {
      clearInterval(timer);
      take();
      return peak;
    },
  };
}
