// Whether a host names the user's own machine or local network. Hosts are taken as the WHATWG
// URL parser writes them (lower case, IPv4 in dotted decimal whatever its spelling, IPv6 in
// brackets and shortest form), so every other spelling of an address has already become one of these.

const ipv4Pattern = /^(\d+)\.(\d+)\.(\d+)\.(\d+)$/;

function isPrivateIpv4(host: string): boolean {
  const match = ipv4Pattern.exec(host);
  if (!match) return false;
  const [a, b] = [Number(match[1]), Number(match[2])];
  return (
    a === 0 || // this network: 0.0.0.0 reaches the machine itself
    a === 127 || // loopback
    a === 10 ||
    (a === 172 && b >= 16 && b <= 31) ||
    (a === 192 && b === 168) ||
    (a === 169 && b === 254) || // link-local
    (a === 100 && b >= 64 && b <= 127) || // shared space: carrier-grade NAT, mesh VPNs of the user's machines
    (a === 198 && (b === 18 || b === 19)) // benchmarking: never public
  );
}

// `address` is an IPv6 address in shortest form, without its brackets.
function isPrivateIpv6(address: string): boolean {
  if (address === '::' || address === '::1') return true; // unspecified, loopback
  if (address.startsWith('::ffff:')) return true; // IPv4-mapped: any IPv4 address by another name
  const first = address.startsWith('::') ? 0 : parseInt(address.slice(0, address.indexOf(':')), 16);
  return (
    (first & 0xfe00) === 0xfc00 || // unique-local fc00::/7
    (first & 0xffc0) === 0xfe80 || // link-local fe80::/10
    (first & 0xffc0) === 0xfec0 // site-local fec0::/10, retired but still routed locally
  );
}

// Names set aside for this machine and for local networks, and those home routers give their network.
const localSuffixes = ['.localhost', '.local', '.internal', '.home.arpa', '.lan', '.localdomain'];

function isLocalName(host: string): boolean {
  const name = host.endsWith('.') ? host.slice(0, -1) : host;
  if (name === 'localhost') return true;
  if (localSuffixes.some((suffix) => name.endsWith(suffix))) return true;
  // A name of one label: resolvers complete it with the local network's search domain.
  return !name.includes('.');
}

/**
 * True when `host` (a URL's `hostname`) is a loopback, private, link-local, shared or local-network
 * host: the same addresses the host's engine rules refuse (host/src/content_rules/).
 */
export function isPrivateNetworkHost(host: string): boolean {
  if (host.startsWith('[') && host.endsWith(']')) return isPrivateIpv6(host.slice(1, -1));
  return isPrivateIpv4(host) || isLocalName(host);
}
