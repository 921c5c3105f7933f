// The window system under the headless sway of `run`, seen from outside the app as the window
// journeys use it: the window's title and frame from sway's tree, the output's pixels from grim,
// a pointer and a keyboard through wayvnc (a real seat's input, with the serials a compositor
// checks).
import { execFileSync } from 'node:child_process';
import { decodePng } from '../../shared/png.mjs';
import { connectVnc } from './vnc.mjs';

const CONTROL = 0xffe3;
const Q = 0x71;
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

function sway(...args) {
  return execFileSync('swaymsg', ['-s', process.env.SWAYSOCK, ...args], { encoding: 'utf8', timeout: 15000 });
}

function appWindows(node, found = []) {
  if (node.pid && node.name === 'Inkvoyage') found.push(node);
  for (const child of [...(node.nodes ?? []), ...(node.floating_nodes ?? [])]) appWindows(child, found);
  return found;
}

export async function swayDesk() {
  const vnc = await connectVnc(process.env.INKVOYAGE_VNC_SOCKET);
  // wayvnc moves the pointer from where the previous one left it: start from a known place.
  let buttons = 0;
  let at = [0, 0];
  vnc.pointer(0, 0, 0);
  // Input events travel one socket hop more than under X: let each one land before the next.
  const send = async (mask, x, y) => {
    buttons = mask;
    at = [x, y];
    vnc.pointer(mask, x, y);
    await sleep(30);
  };
  return {
    name: 'Wayland',
    window() {
      const windows = appWindows(JSON.parse(sway('-t', 'get_tree')));
      if (windows.length !== 1) throw new Error(`expected one window titled Inkvoyage, found ${windows.length}`);
      const { name, rect } = windows[0];
      return { title: name, x: rect.x, y: rect.y, width: rect.width, height: rect.height };
    },
    screenshot() {
      return decodePng(execFileSync('grim', ['-t', 'png', '-'], { timeout: 20000, maxBuffer: 64 << 20 }));
    },
    pointerTo: (x, y) => send(buttons, x, y),
    pointerDown: () => send(1, ...at),
    pointerUp: () => send(0, ...at),
    async pressQuit() {
      sway('[title="^Inkvoyage$"]', 'focus');
      for (const [down, key] of [[true, CONTROL], [true, Q], [false, Q], [false, CONTROL]]) {
        vnc.key(down, key);
        await sleep(30);
      }
    },
    close() {
      vnc.close();
    },
  };
}
