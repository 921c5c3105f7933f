import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { afterNextPaint, framelessWaitMs } from './after-paint';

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
