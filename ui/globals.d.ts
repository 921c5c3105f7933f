declare const __CATALOGUE_BASE_URL__: string;
