// The interface also runs in a plain browser against this site, on another origin: every answer
// may be read from anywhere, and none is cached, so a test always sees the knobs it asked for.

const ALLOWED_REQUEST_HEADERS = 'User-Agent, Accept, Accept-Language';

/** Sets the headers every answer carries; answers a preflight at once, whatever its knobs. */
export function handle(req, _url, res) {
  res.setHeader('Access-Control-Allow-Origin', '*');
  res.setHeader('Cache-Control', 'no-store');
  if (req.method !== 'OPTIONS') return false;
  res.writeHead(204, {
    'Access-Control-Allow-Methods': 'GET, HEAD, OPTIONS',
    'Access-Control-Allow-Headers': ALLOWED_REQUEST_HEADERS,
    'Access-Control-Max-Age': '600',
  });
  res.end();
  return true;
}
