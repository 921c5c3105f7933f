// Values fixed when the interface is built.
export const catalogueBaseUrl: string = __CATALOGUE_BASE_URL__;
export const appVersion = '1.0.0';
export const productName = 'Inkvoyage';
