// Build-time settings shared by the Vite build and the unit tests. The product's name, version
// and default catalogue come from package.json, where the host's build reads them too.
import { readFileSync } from 'node:fs';

interface ProductFacts {
  version: string;
  productName: string;
  inkvoyage: { catalogueUrl: string };
}

const product = JSON.parse(readFileSync(new URL('./package.json', import.meta.url), 'utf8')) as ProductFacts;

export const defaultCatalogueUrl = product.inkvoyage.catalogueUrl;

export function buildDefines(catalogueUrl: string | undefined): Record<string, string> {
  const url = catalogueUrl && catalogueUrl.length > 0 ? catalogueUrl : defaultCatalogueUrl;
  if (!/^https:\/\/[^/]+\/$/.test(url)) {
    throw new Error(`INKVOYAGE_CATALOGUE_URL must be https://host/ with one closing slash, got ${url}`);
  }
  return {
    __CATALOGUE_BASE_URL__: JSON.stringify(url),
    __APP_VERSION__: JSON.stringify(product.version),
    __PRODUCT_NAME__: JSON.stringify(product.productName),
  };
}
