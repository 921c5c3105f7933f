// What the web view is given to load for an image found in the catalogue's pages. The page decides
// which image, never which machine: an image on the user's own machine or network is refused, except
// on the catalogue site itself (on loopback in test builds), and a plain-http image is asked for over
// https, as browsers upgrade mixed content.
import { catalogueBaseUrl } from '../config';
import { isPrivateNetworkHost } from './private-network';

const catalogueOrigin = new URL(catalogueBaseUrl).origin;

/** The https address to load `url` from, or undefined when it must not be loaded at all. */
export function imageAddress(url: string, siteOrigin = catalogueOrigin): string | undefined {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return undefined;
  }
  // Port 80 goes with the scheme; any other port stays, as an upgrade keeps it.
  if (parsed.protocol === 'http:') parsed.protocol = 'https:';
  if (parsed.protocol !== 'https:') return undefined;
  if (parsed.origin === siteOrigin && parsed.username === '' && parsed.password === '') return parsed.href;
  if (isPrivateNetworkHost(parsed.hostname)) return undefined;
  return parsed.href;
}
