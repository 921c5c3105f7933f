import { useEffect, useRef, useState } from 'preact/hooks';
import { announcement } from './announcements';
import type { ShellState } from './state';

/**
 * The shell's one polite live region, visually hidden: it says what changed on screen between
 * two drawings. The same words twice in a row differ by a trailing no-break space so that they
 * are read again.
 */
export function LiveRegion({ state }: { state: ShellState }) {
  const [said, setSaid] = useState({ text: '', count: 0 });
  const drawn = useRef(state);
  useEffect(() => {
    const text = announcement(drawn.current, state);
    drawn.current = state;
    if (text !== null) setSaid((last) => ({ text, count: last.count + 1 }));
  }, [state]);
  return (
    <div class="visually-hidden" role="status">
      {said.count % 2 === 0 ? said.text : `${said.text}\u00a0`}
    </div>
  );
}
