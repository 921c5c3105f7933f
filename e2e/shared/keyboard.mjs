// Keys pressed wherever focus is, as a person at the keyboard would, on either kind of screen:
// the app window through WebDriver's actions, or a chromium page through playwright.

const webdriverKeys = {
  Tab: '\uE004',
  Enter: '\uE007',
  Shift: '\uE008',
  Space: ' ',
  PageDown: '\uE00F',
  PageUp: '\uE00E',
  End: '\uE010',
  Home: '\uE011',
  ArrowDown: '\uE015',
};

function webdriverPress(key) {
  const parts = key.split('+').map((part) => {
    const value = webdriverKeys[part] ?? (part.length === 1 ? part : undefined);
    if (value === undefined) throw new Error(`no WebDriver key for ${part}`);
    return value;
  });
  return [
    ...parts.map((value) => ({ type: 'keyDown', value })),
    ...parts.reverse().map((value) => ({ type: 'keyUp', value })),
  ];
}

/** The keyboard of `screen`: `press(key, times)` ("Tab", "Shift+Tab", "End"…) and `type(text)`. */
export function keyboardOf(screen) {
  if (screen.host) {
    const perform = async (actions) => {
      await screen.session.call('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
      await screen.session.call('DELETE', '/actions');
    };
    return {
      async press(key, times = 1) {
        for (let i = 0; i < times; i++) await perform(webdriverPress(key));
      },
      type: (text) => perform([...text].flatMap((value) => [{ type: 'keyDown', value }, { type: 'keyUp', value }])),
    };
  }
  return {
    async press(key, times = 1) {
      for (let i = 0; i < times; i++) await screen.page.keyboard.press(key === 'Space' ? ' ' : key);
    },
    type: (text) => screen.page.keyboard.type(text),
  };
}

/** Runs `script` (a function body whose last argument is its completion callback) in the page. */
export function runAsync(screen, script, ...args) {
  if (screen.host) return screen.session.executeAsync(script, ...args);
  return screen.page.evaluate(
    ([body, list]) => new Promise((done) => new Function(body).apply(null, [...list, done])),
    [script, args],
  );
}
