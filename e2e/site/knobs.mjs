// What the fault modules share: reading a request's knobs, and its header lines as sent. A
// malformed knob is the test's mistake, not a fault to play: it answers 400 naming the knob.

export const MAX_WAIT_MS = 10 * 60 * 1000;
export const MAX_SIZE = 1024 * 1024 * 1024;

export class BadRequest extends Error {}

/** A whole number between `min` and `max`, or undefined when the knob is absent. */
export function intParam(q, name, min, max) {
  const raw = q.get(name);
  if (raw === null) return undefined;
  if (!/^[0-9]+$/.test(raw)) throw new BadRequest(`${name} must be a whole number`);
  const n = Number(raw);
  if (n < min || n > max) throw new BadRequest(`${name} must lie between ${min} and ${max}`);
  return n;
}

/** A bare knob counts as on; "0" and "false" let a test spell one out and still leave it off. */
export function flag(q, name) {
  const raw = q.get(name);
  return raw !== null && raw !== '0' && raw !== 'false';
}

/** Node's flat rawHeaders as [name, value] pairs, names spelt as the client sent them. */
export function headerPairs(raw) {
  const out = [];
  for (let i = 0; i + 1 < raw.length; i += 2) out.push([raw[i], raw[i + 1]]);
  return out;
}
