import { describe, expect, it } from 'vitest';
import { imageAddress } from './image-address';

describe('imageAddress', () => {
  it.each([
    ['https://readallcomics.com/wp-content/a.jpg', 'https://readallcomics.com/wp-content/a.jpg'],
    ['https://i0.wp.com/readallcomics.com/a.jpg?w=800', 'https://i0.wp.com/readallcomics.com/a.jpg?w=800'],
    // plain http is asked for over https; port 80 goes with the scheme, another port stays
    ['http://readallcomics.com/a.jpg', 'https://readallcomics.com/a.jpg'],
    ['HTTP://Images.Example.com:80/a.jpg', 'https://images.example.com/a.jpg'],
    ['http://images.example.com:8080/a.jpg', 'https://images.example.com:8080/a.jpg'],
  ])('loads %s from %s', (url, expected) => {
    expect(imageAddress(url)).toBe(expected);
  });

  it.each([
    // the user's machine and network, whatever the scheme, port or spelling
    ['http://127.0.0.1:18530/a.jpg'],
    ['https://127.0.0.1:18530/a.jpg'],
    ['https://2130706433/a.jpg'],
    ['https://[::1]:8443/a.jpg'],
    ['https://[::ffff:7f00:1]/a.jpg'],
    ['http://192.168.1.1/cgi-bin/reboot'],
    ['https://localhost/a.jpg'],
    ['https://printer.local/a.jpg'],
    ['https://router/a.jpg'],
    // not an image address the web view should take from a page
    ['file:///etc/passwd'],
    ['javascript:alert(1)'],
    ['data:image/svg+xml,<svg/>'],
    ['ftp://example.com/a.jpg'],
    ['/images/a.jpg'],
    [''],
    ['x'],
  ])('refuses %s', (url) => {
    expect(imageAddress(url)).toBeUndefined();
  });

  describe('with the catalogue site on loopback, as in test builds', () => {
    const site = 'https://127.0.0.1:18529';
    it.each([
      ['https://127.0.0.1:18529/images/a.svg', 'https://127.0.0.1:18529/images/a.svg'],
      ['http://127.0.0.1:18529/images/a.svg', 'https://127.0.0.1:18529/images/a.svg'],
      ['https://127.0.0.1:18528/images/a.svg', undefined],
      ['https://127.0.0.2:18529/images/a.svg', undefined],
      ['https://localhost:18529/images/a.svg', undefined],
      ['https://user@127.0.0.1:18529/images/a.svg', undefined],
    ])('%s gives %s', (url, expected) => {
      expect(imageAddress(url, site)).toBe(expected);
    });
  });
});
