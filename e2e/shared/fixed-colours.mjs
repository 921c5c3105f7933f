// Text drawn in colours the look fixes that falls short of WCAG AA contrast: by selector, with the
// lowest ratio seen in each theme (the shell's theme attribute) with the default accent, Red. The
// journeys' axe check lets exactly these through; docs/accessibility.md lists them with every
// accent. A theme missing from a case, or a lower ratio, fails the check.
export const fixedColourContrast = [
  // --shell-text-tertiary section labels on the sidebar.
  { selector: '.shell-nav-section', atLeast: { default: 3.65, 'pure-black': 3.65, 'pure-white': 2.0 } },
  // The accent on its own 12 % tint.
  { selector: '.shell-nav-item.active', atLeast: { default: 3.65, 'pure-black': 4.25, 'pure-white': 3.45 } },
  // The accent on --shell-tag-bg: tags, the active chip, the active theme button.
  { selector: '.shell-tag', atLeast: { default: 3.5, 'pure-black': 4.0, 'pure-white': 3.75 } },
  { selector: '.shell-filter-chip-active', atLeast: { default: 3.5, 'pure-black': 4.0, 'pure-white': 3.75 } },
  { selector: '.shell-theme-btn-active .shell-theme-label', atLeast: { default: 3.5, 'pure-black': 4.0, 'pure-white': 3.75 } },
  // --muted on the saved button's accent tint.
  { selector: '.series-save.saved', atLeast: { default: 4.15 } },
  // The reader's page numbers, --muted at 75 % on the reader's canvas.
  { selector: '.reader-page-foot', atLeast: { default: 3.6, 'pure-black': 4.35, 'pure-white': 3.25 } },
  // The error text, #ff8888, on white.
  { selector: '.error', atLeast: { 'pure-white': 2.25 } },
];
