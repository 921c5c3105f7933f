// Picking the one image that best stands for a page: its cover.
import { attributeValue, parseHtml, queryAll } from './html';
import { lowerCase } from './text';
import { absoluteImageUrl } from './url';

/** Substrings of image URLs that mark decoration (logos, icons, ads, avatars) rather than content. */
export const imageDenyList: readonly string[] = [
  'logo-main',
  '/logo',
  'favicon',
  'pixel.',
  'spacer.',
  '/plugins/',
  'chp-ads',
  'icon.png',
  'genericons',
  'emoji',
  'wpincludes/js',
  'gravatar.com',
];

/** Image hosts whose pictures are most likely real covers, best first. */
export const preferredCoverHosts: readonly string[] = ['bp.blogspot.com', 'amazonaws.com', 'comicvine'];

/** Whether an image URL found in a page can stand as a cover: absolute http(s) and not decoration. */
export function isUsableImageUrl(raw: string): boolean {
  const url = lowerCase(absoluteImageUrl(raw));
  if (!url.startsWith('http')) return false;
  return !imageDenyList.some((entry) => url.includes(entry));
}

/** The page's cover image URL, or the empty text when it has no usable image. */
export function findCoverImage(html: string): string {
  const document = parseHtml(html);
  for (const image of queryAll(document, 'img.book-cover')) {
    const src = attributeValue(image, 'src');
    if (src !== undefined && isUsableImageUrl(src)) return absoluteImageUrl(src);
  }
  const usable: string[] = [];
  for (const image of queryAll(document, 'img')) {
    const src = attributeValue(image, 'src');
    if (src === undefined || !isUsableImageUrl(src)) continue;
    const lower = lowerCase(src);
    if (preferredCoverHosts.some((host) => lower.includes(host))) return absoluteImageUrl(src);
    usable.push(src);
  }
  // The first usable image is most often the site's own banner, so the second is preferred.
  const chosen = usable[1] ?? usable[0];
  return chosen === undefined ? '' : absoluteImageUrl(chosen);
}
