// An issue page whose images point wherever a journey asks: at other ports, addresses and names of
// the user's machine (which the app must never reach), over plain http, and at the catalogue's own
// images. No series link, so the app opens it straight in the reader.

export const STRAY_IMAGES_PATH = '/stray-images/';

/** The slug of a stray-images page listing `images` (absolute image URLs) after the site's logo. */
export function strayImagesSlug(images) {
  return `${STRAY_IMAGES_PATH.slice(1)}?${images.map((url) => `img=${encodeURIComponent(url)}`).join('&')}`;
}

const escapeAttribute = (text) => text.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');

/** The page for the `img` values of its query; the first image is the logo, as on every page. */
export function strayImagesPage(base, images) {
  const pages = images.map((url) => `<p><img decoding="async" src="${escapeAttribute(url)}"></p>`).join('\n');
  return `<!DOCTYPE html>
<html lang="en"><head><meta charset="UTF-8"><title>Stray Images 001</title></head>
<body>
<img src="${base}wp-content/uploads/2020/02/logo-main-1.svg" alt="logo">
<h3><strong>Stray Images 001</strong></h3>
<center>
${pages}
</center>
</body></html>
`;
}
