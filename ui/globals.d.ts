declare const __CATALOGUE_BASE_URL__: string;
declare const __APP_VERSION__: string;
declare const __PRODUCT_NAME__: string;
declare const __STALL_SECONDS__: number;
declare const __STALL_BYTES_PER_SECOND__: number;
