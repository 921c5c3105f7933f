import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { afterFirstPaint, afterNextPaint, framelessWaitMs } from './after-paint';

describe('afterNextPaint', () => {
  let frames: FrameRequestCallback[];

  beforeEach(() => {
    vi.useFakeTimers();
    frames = [];
    vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => frames.push(callback));
    vi.stubGlobal('cancelAnimationFrame', (id: number) => {
      frames[id - 1] = () => {};
    });
  });

  afterEach(() => {
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  const drawFrame = () => frames.splice(0).forEach((callback) => callback(performance.now()));

  it('runs the task after the next frame, not in it and not before it', () => {
    const task = vi.fn();
    afterNextPaint(task);
    vi.advanceTimersByTime(framelessWaitMs - 1);
    expect(task).not.toHaveBeenCalled();
    drawFrame();
    expect(task).not.toHaveBeenCalled();
    vi.advanceTimersByTime(0);
    expect(task).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(framelessWaitMs);
    expect(task).toHaveBeenCalledTimes(1);
  });

  it('runs the task once when no frame comes', () => {
    const task = vi.fn();
    afterNextPaint(task);
    vi.advanceTimersByTime(framelessWaitMs);
    expect(task).toHaveBeenCalledTimes(1);
    drawFrame();
    vi.advanceTimersByTime(0);
    expect(task).toHaveBeenCalledTimes(1);
  });

  it('never runs a cancelled task', () => {
    const task = vi.fn();
    const cancel = afterNextPaint(task);
    drawFrame();
    cancel();
    vi.advanceTimersByTime(framelessWaitMs);
    expect(task).not.toHaveBeenCalled();
  });

  it('runs at once, without a frame, where there are no frames', () => {
    vi.stubGlobal('requestAnimationFrame', undefined);
    const task = vi.fn();
    afterNextPaint(task);
    vi.advanceTimersByTime(0);
    expect(task).toHaveBeenCalledTimes(1);
  });
});

describe('afterFirstPaint', () => {
  // The engine's paint timing: entries reach every observer of "paint", buffered ones included.
  let observers: { callback: PerformanceObserverCallback; disconnected: boolean }[];
  let frames: FrameRequestCallback[];

  function reportPaints(names: string[]) {
    const list = { getEntriesByName: (name: string) => names.filter((n) => n === name).map((n) => ({ name: n })) };
    for (const observer of observers.filter((o) => !o.disconnected)) {
      observer.callback(list as unknown as PerformanceObserverEntryList, {} as PerformanceObserver);
    }
  }

  function reportingPaints(supported: string[]) {
    class FakeObserver {
      static supportedEntryTypes = supported;
      private readonly entry: { callback: PerformanceObserverCallback; disconnected: boolean };
      constructor(callback: PerformanceObserverCallback) {
        this.entry = { callback, disconnected: false };
        observers.push(this.entry);
      }
      observe() {}
      disconnect() {
        this.entry.disconnected = true;
      }
    }
    vi.stubGlobal('PerformanceObserver', FakeObserver);
  }

  beforeEach(() => {
    vi.useFakeTimers();
    observers = [];
    frames = [];
    vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => frames.push(callback));
    vi.stubGlobal('cancelAnimationFrame', () => {});
  });

  afterEach(() => {
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  it('runs the task once the first contentful paint is reported, not at a frame or a first paint before it', () => {
    reportingPaints(['paint', 'mark']);
    const task = vi.fn();
    afterFirstPaint(task);
    frames.splice(0).forEach((callback) => callback(0));
    vi.advanceTimersByTime(framelessWaitMs - 1);
    reportPaints(['first-paint']);
    expect(task).not.toHaveBeenCalled();
    reportPaints(['first-paint', 'first-contentful-paint']);
    expect(task).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(framelessWaitMs);
    expect(task).toHaveBeenCalledTimes(1);
    expect(observers.every((o) => o.disconnected)).toBe(true);
  });

  it('runs the task once when no paint is reported in time', () => {
    reportingPaints(['paint']);
    const task = vi.fn();
    afterFirstPaint(task);
    vi.advanceTimersByTime(framelessWaitMs);
    expect(task).toHaveBeenCalledTimes(1);
    reportPaints(['first-contentful-paint']);
    expect(task).toHaveBeenCalledTimes(1);
  });

  it('goes by the next frame where the engine reports no paints', () => {
    reportingPaints(['mark', 'measure']);
    const task = vi.fn();
    afterFirstPaint(task);
    expect(observers).toEqual([]);
    frames.splice(0).forEach((callback) => callback(0));
    vi.advanceTimersByTime(0);
    expect(task).toHaveBeenCalledTimes(1);
  });
});
