import { useEffect, useState } from 'preact/hooks';
import type { RefObject } from 'preact';

/**
 * The width of `stage` in device pixels, 0 until first seen; it changes when the window is resized
 * or moves to a screen of another pixel ratio, so painted pages can be painted again to fit.
 */
export function useStageWidth(stage: RefObject<HTMLElement>): number {
  const [width, setWidth] = useState(0);
  useEffect(() => {
    const element = stage.current;
    if (!element || typeof ResizeObserver !== 'function') return;
    const measure = () => setWidth(Math.round(element.getBoundingClientRect().width * (globalThis.devicePixelRatio || 1)));
    const sizes = new ResizeObserver(measure);
    sizes.observe(element);
    let ratio: MediaQueryList | undefined;
    const onRatio = () => {
      ratio?.removeEventListener('change', onRatio);
      ratio = globalThis.matchMedia?.(`(resolution: ${globalThis.devicePixelRatio || 1}dppx)`);
      ratio?.addEventListener('change', onRatio);
      measure();
    };
    ratio = globalThis.matchMedia?.(`(resolution: ${globalThis.devicePixelRatio || 1}dppx)`);
    ratio?.addEventListener('change', onRatio);
    return () => {
      sizes.disconnect();
      ratio?.removeEventListener('change', onRatio);
    };
  }, [stage]);
  return width;
}
