// Values fixed when the interface is built (from the build settings and package.json).
export const catalogueBaseUrl: string = __CATALOGUE_BASE_URL__;
export const appVersion: string = __APP_VERSION__;
export const productName: string = __PRODUCT_NAME__;
/**
 * A page request whose every second for `stallSeconds` brought fewer than `stallBytesPerSecond`
 * bytes has stalled and is ended; the host's HTTP client is built with the same two values.
 */
export const stallSeconds: number = __STALL_SECONDS__;
export const stallBytesPerSecond: number = __STALL_BYTES_PER_SECOND__;
