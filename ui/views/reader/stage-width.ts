import { useEffect, useState } from 'preact/hooks';
import type { RefObject } from 'preact';
import { deviceWidth } from './page-canvas';

/**
 * The width of `stage` in device pixels, 0 until first seen; it changes when the window is resized
 * or moves to a screen of another pixel ratio, so painted pages can be painted again to fit.
 */
export function useStageWidth(stage: RefObject<HTMLElement>): number {
  const [width, setWidth] = useState(0);
  useEffect(() => {
    const element = stage.current;
    if (!element || typeof ResizeObserver !== 'function') return;
    const measure = () => setWidth(deviceWidth(element));
    const sizes = new ResizeObserver(measure);
    sizes.observe(element);
    // A media query matches the current ratio only; once it changes, watch the new one.
    let ratio: MediaQueryList | undefined;
    const watchRatio = () => {
      ratio?.removeEventListener('change', onRatio);
      ratio = globalThis.matchMedia?.(`(resolution: ${globalThis.devicePixelRatio || 1}dppx)`);
      ratio?.addEventListener('change', onRatio);
    };
    const onRatio = () => {
      watchRatio();
      measure();
    };
    watchRatio();
    return () => {
      sizes.disconnect();
      ratio?.removeEventListener('change', onRatio);
    };
  }, [stage]);
  return width;
}
