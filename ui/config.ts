// Values fixed when the interface is built (from the build settings and package.json).
export const catalogueBaseUrl: string = __CATALOGUE_BASE_URL__;
export const appVersion: string = __APP_VERSION__;
export const productName: string = __PRODUCT_NAME__;
/** A page request that makes no progress for this long has stalled and is ended. */
export const stallSeconds: number = __STALL_SECONDS__;
