import { describe, expect, it } from 'vitest';
import { isPrivateNetworkHost } from './private-network';

// Each address as a page could write it; the host is what the URL parser makes of it.
const hostOf = (url: string) => new URL(url).hostname;

describe('isPrivateNetworkHost', () => {
  it.each([
    // IPv4 loopback, in the spellings the URL parser folds into dotted decimal
    ['http://127.0.0.1/'],
    ['http://127.1/'],
    ['http://2130706433/'],
    ['http://0x7f.0.0.1/'],
    ['http://0177.0.0.1/'],
    ['http://127.255.255.254/'],
    // this network, private ranges at both ends, link-local
    ['http://0.0.0.0/'],
    ['http://0/'],
    ['http://10.0.0.1/'],
    ['http://10.255.255.255/'],
    ['http://172.16.0.1/'],
    ['http://172.31.255.255/'],
    ['http://192.168.0.1/'],
    ['http://169.254.169.254/'],
    // IPv6: loopback and unspecified in long forms, mapped IPv4, unique-local, link-local, site-local
    ['http://[::1]/'],
    ['http://[0:0:0:0:0:0:0:1]/'],
    ['http://[::]/'],
    ['http://[::ffff:127.0.0.1]/'],
    ['http://[::ffff:192.168.1.1]/'],
    ['http://[fc00::1]/'],
    ['http://[FD12:3456::1]/'],
    ['http://[fe80::1]/'],
    ['http://[febf::1]/'],
    ['http://[fec0::1]/'],
    // names
    ['http://localhost/'],
    ['http://LOCALHOST./'],
    ['http://api.localhost/'],
    ['http://printer.local/'],
    ['http://printer.local./'],
    ['http://db.internal/'],
    ['http://nas.home.arpa/'],
    ['http://router/'],
    ['http://router./'],
  ])('%s is refused', (url) => {
    expect(isPrivateNetworkHost(hostOf(url))).toBe(true);
  });

  it.each([
    ['https://readallcomics.com/'],
    ['https://i0.wp.com/'],
    ['https://1.2.3.4/'],
    ['https://11.0.0.1/'],
    ['https://100.64.0.1/'],
    ['https://126.255.255.255/'],
    ['https://128.0.0.1/'],
    ['https://172.15.255.255/'],
    ['https://172.32.0.1/'],
    ['https://192.167.1.1/'],
    ['https://169.253.1.1/'],
    ['https://[2001:db8::1]/'],
    ['https://[fb00::1]/'],
    ['https://[fe7f::1]/'],
    ['https://[fc0::1]/'], // its first group is 0x0fc0, outside fc00::/7
    ['https://[::2]/'],
    ['https://[64:ff9b::1]/'],
    ['https://127.example.com/'],
    ['https://10.0.0.1.example.com/'],
    ['https://local.example.com/'],
    ['https://localhost.example.com/'],
    ['https://example.localhosts/'],
  ])('%s is public', (url) => {
    expect(isPrivateNetworkHost(hostOf(url))).toBe(false);
  });
});
