import { afterEach, describe, expect, it, vi } from 'vitest';
import cases from '../../e2e/shared/stall-cases.json';
import { watchForStall } from './stall-watch';

// The timelines the host's tests run through its own watch (host/tests/http/stall_watch_test.cpp):
// both layers must end each one at the same second, or let it complete.
describe('the stall rule both layers share', () => {
  afterEach(() => vi.useRealTimers());

  it.each(cases.rule.cases.map((timeline) => [timeline.name, timeline] as const))('%s', async (_name, timeline) => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'performance'] });
    let stalledAt: number | null = null;
    const start = performance.now();
    const watch = watchForStall(cases.rule.limit, () => {
      stalledAt = performance.now() - start;
    });
    for (const [at, bytes] of timeline.pieces) setTimeout(() => watch.arrived(bytes!), at);
    await vi.advanceTimersByTimeAsync(timeline.end ?? 60_000);
    watch.stop();
    expect(stalledAt).toBe(timeline.stalledAt);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('never calls back once stopped', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'performance'] });
    const onStall = vi.fn();
    const watch = watchForStall({ minBytesPerSecond: 1000, seconds: 2 }, onStall);
    await vi.advanceTimersByTimeAsync(1_500);
    watch.stop();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(onStall).not.toHaveBeenCalled();
  });
});
