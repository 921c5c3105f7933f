// The shell first shows as markup the interface was built with; it is live, its controls
// answering, once the interface's script has taken that markup over, which it marks by taking
// aria-busy off the document's #root. A journey that presses anything waits for this.
export const LIVE_SHELL = '#root:not([aria-busy]) > .app-shell';

/** A WebDriver script: true once the page is loaded and its shell is live. */
export const LIVE_SHELL_SCRIPT = `return document.readyState === "complete" && !!document.querySelector(${JSON.stringify(LIVE_SHELL)})`;
