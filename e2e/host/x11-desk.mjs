// The window system under X (Xvfb, no window manager) seen from outside the app, as the window
// journeys use it: the window's title and frame, the screen's pixels, a pointer and a keyboard,
// all through the X server (xdotool, ImageMagick's import).
import { execFileSync } from 'node:child_process';
import { decodePng } from '../shared/png.mjs';

const xdotool = (...args) => execFileSync('xdotool', args, { encoding: 'utf8', timeout: 15000 }).trim();

function windowId() {
  const ids = xdotool('search', '--onlyvisible', '--name', '^Inkvoyage$').split('\n').filter(Boolean);
  if (ids.length !== 1) throw new Error(`expected one window titled Inkvoyage, found ${ids.length}`);
  return ids[0];
}

export const x11Desk = {
  name: 'X11',
  /** The app's window as the X server has it: title and frame in screen pixels. */
  window() {
    const id = windowId();
    const geometry = Object.fromEntries(
      xdotool('getwindowgeometry', '--shell', id).split('\n').map((line) => line.split('=')),
    );
    return {
      title: xdotool('getwindowname', id),
      x: Number(geometry.X),
      y: Number(geometry.Y),
      width: Number(geometry.WIDTH),
      height: Number(geometry.HEIGHT),
    };
  },
  /** The whole screen as it is shown. */
  screenshot() {
    return decodePng(execFileSync('import', ['-window', 'root', 'png24:-'], { timeout: 20000, maxBuffer: 64 << 20 }));
  },
  pointerTo(x, y) {
    xdotool('mousemove', String(x), String(y));
  },
  pointerDown() {
    xdotool('mousedown', '1');
  },
  pointerUp() {
    xdotool('mouseup', '1');
  },
  /** Ctrl+Q on the app's window, as a person presses it. */
  pressQuit() {
    const id = windowId();
    xdotool('windowfocus', '--sync', id);
    xdotool('key', '--clearmodifiers', 'ctrl+q');
  },
};
