// Build-time settings shared by the Vite build and the unit tests. The product's name, version,
// default catalogue and stall limit (window and threshold) come from package.json, where the
// host's build reads them too.
import { readFileSync } from 'node:fs';

interface ProductFacts {
  version: string;
  productName: string;
  inkvoyage: { catalogueUrl: string; stallSeconds: number; stallBytesPerSecond: number };
}

const product = JSON.parse(readFileSync(new URL('./package.json', import.meta.url), 'utf8')) as ProductFacts;

export const defaultCatalogueUrl = product.inkvoyage.catalogueUrl;

/** Seconds without progress after which a page request ends; the host's build reads the same setting. */
export const defaultStallSeconds = product.inkvoyage.stallSeconds;

/** The catalogue URL a build is made for: the setting when given, else the default; checked. */
export function catalogueUrlSetting(catalogueUrl: string | undefined): string {
  const url = catalogueUrl && catalogueUrl.length > 0 ? catalogueUrl : defaultCatalogueUrl;
  if (!/^https:\/\/[^/]+\/$/.test(url)) {
    throw new Error(`INKVOYAGE_CATALOGUE_URL must be https://host/ with one closing slash, got ${url}`);
  }
  return url;
}

export function buildDefines(
  catalogueUrl: string | undefined,
  stallSeconds: string | undefined = undefined,
): Record<string, string> {
  const url = catalogueUrlSetting(catalogueUrl);
  const stall = stallSeconds && stallSeconds.length > 0 ? stallSeconds : String(defaultStallSeconds);
  if (!/^[1-9][0-9]*$/.test(stall)) {
    throw new Error(`INKVOYAGE_STALL_SECONDS must be a whole number of seconds, got ${stall}`);
  }
  return {
    __STALL_SECONDS__: stall,
    __STALL_BYTES_PER_SECOND__: String(product.inkvoyage.stallBytesPerSecond),
    __CATALOGUE_BASE_URL__: JSON.stringify(url),
    __APP_VERSION__: JSON.stringify(product.version),
    __PRODUCT_NAME__: JSON.stringify(product.productName),
  };
}
