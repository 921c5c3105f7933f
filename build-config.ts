// Build-time settings shared by the Vite build and the unit tests.
export const defaultCatalogueUrl = 'https://readallcomics.com/';

export function buildDefines(catalogueUrl: string | undefined): Record<string, string> {
  const url = catalogueUrl && catalogueUrl.length > 0 ? catalogueUrl : defaultCatalogueUrl;
  if (!/^https:\/\/[^/]+\/$/.test(url)) {
    throw new Error(`INKVOYAGE_CATALOGUE_URL must be https://host/ with one closing slash, got ${url}`);
  }
  return { __CATALOGUE_BASE_URL__: JSON.stringify(url) };
}
