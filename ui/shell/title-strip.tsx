import { isInsideHost } from '../host/bridge';
import { productName } from '../config';

/** The title strip fills the space under the host's transparent title bar, which only macOS draws over the page. */
export function isMacOverlay(userAgent: string): boolean {
  return isInsideHost() && /macintosh|mac os x/i.test(userAgent);
}

export interface TitleStripProps {
  startWindowDrag(button: number): void;
}

export function TitleStrip({ startWindowDrag }: TitleStripProps) {
  return (
    <div class="chrome-strip" onPointerDown={(event) => startWindowDrag(event.button)}>
      <span class="chrome-strip-title">{productName}</span>
    </div>
  );
}
