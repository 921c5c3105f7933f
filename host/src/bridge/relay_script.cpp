/*
 * Builds the JavaScript that links the page to the native message handler, and a second script for
 * benchmark runs. A call from the page gets an id and travels as a DOM event to the relay, which
 * posts its message text with the frame's origin to the handler; the outcome returns as a second
 * event, and the id finds the waiting promise. The C++ side only fills the placeholders of the
 * relay template, writing each value as JSON so that it is a valid JavaScript literal.
 */
#include "bridge/relay_script.hpp"

#include <nlohmann/json.hpp>

#include "bridge/permissions.hpp"

namespace inkvoyage::bridge {

namespace {

// Runs in the page's world; receives the two event names from the relay.
constexpr std::string_view page_side = R"js(function (callEvent, answerEvent) {
  const pending = new Map();
  let next = 0;
  document.addEventListener(answerEvent, (event) => {
    let answer;
    try {
      answer = JSON.parse(String(event.detail));
    } catch {
      return;
    }
    const entry = pending.get(answer.id);
    if (!entry) return;
    pending.delete(answer.id);
    if (answer.ok) entry.resolve(answer.value);
    else entry.reject(new Error(answer.error));
  });
  const bridge = Object.freeze({
    invoke(cmd, args) {
      return new Promise((resolve, reject) => {
        let message;
        try {
          message = JSON.stringify({ cmd, args: args === undefined ? {} : args });
        } catch (error) {
          reject(error);
          return;
        }
        const id = ++next;
        pending.set(id, { resolve, reject });
        document.dispatchEvent(new CustomEvent(callEvent, { detail: JSON.stringify({ id, message }) }));
      });
    },
  });
  Object.defineProperty(window, '__INKVOYAGE__', { value: bridge, enumerable: false });
})js";

// The tag is 16 random bytes written as 32 hex digits, and both event names end in it. The relay
// listens before it adds the inline script, so a call made as soon as the page's side exists finds
// its listener. The script element can be removed at once because inline code runs when it is
// inserted.
constexpr std::string_view relay_template = R"js((() => {
  if (!ORIGINS.includes(location.origin)) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers[HANDLER];
  if (!handler) return;
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  const tag = Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  const callEvent = 'inkvoyage-call-' + tag;
  const answerEvent = 'inkvoyage-answer-' + tag;
  document.addEventListener(callEvent, (event) => {
    let call;
    try {
      call = JSON.parse(String(event.detail));
    } catch {
      return;
    }
    const answer = (payload) =>
      document.dispatchEvent(
        new CustomEvent(answerEvent, { detail: JSON.stringify({ id: call.id, ...payload }) }));
    handler.postMessage({ origin: location.origin, message: String(call.message) }).then(
      (value) => answer({ ok: true, value }),
      (error) => answer({ ok: false, error: String(error && error.message !== undefined ? error.message : error) }));
  });
  const script = document.createElement('script');
  const nonce = NONCE;
  if (nonce) script.setAttribute('nonce', nonce);
  script.textContent = '(' + PAGE_SIDE + ')(' + JSON.stringify(callEvent) + ',' + JSON.stringify(answerEvent) + ');';
  (document.head || document.documentElement).appendChild(script);
  script.remove();
})();
)js";

// Replaces the first occurrence only. The placeholder must be present, as a failed find makes
// std::string::replace throw. Later calls also search the text that earlier ones inserted.
void replace(std::string &text, std::string_view placeholder, const std::string &value) {
  text.replace(text.find(placeholder), placeholder.size(), value);
}

} // namespace

std::string relay_script(std::string_view handler_name, const std::vector<std::string> &origins,
                         std::string_view script_nonce) {
  std::string script(relay_template);
  replace(script, "ORIGINS", nlohmann::json(origins).dump());
  // PAGE_SIDE goes in as a JS string literal, so it is inserted as text, never spliced as code.
  replace(script, "PAGE_SIDE", nlohmann::json(std::string(page_side)).dump());
  // In the template, HANDLER and NONCE both stand before PAGE_SIDE, so the long page text inserted
  // there is not reached first.
  replace(script, "HANDLER", nlohmann::json(std::string(handler_name)).dump());
  replace(script, "NONCE", nlohmann::json(std::string(script_nonce)).dump());
  return script;
}

std::string_view first_frame_script() {
  // The observer watches the whole document because the elements it looks for may not exist yet. A
  // name enters `seen` before its mark is sent, so further changes don't send it again, and with
  // both names in, watching stops. The timeout inside the animation frame callback puts the report
  // after that frame's own work. The command name must stay equal to bench_first_frame_command, or
  // the permission check refuses it.
  return R"js((() => {
  const mark = (name) => requestAnimationFrame(() => setTimeout(() => {
    if (window.__INKVOYAGE__) window.__INKVOYAGE__.invoke('bench_first_frame', { mark: name }).catch(() => {});
  }));
  const seen = new Set();
  const watch = new MutationObserver(() => {
    const root = document.getElementById('root');
    if (!seen.has('live') && document.querySelector('.app-shell') && root && !root.hasAttribute('aria-busy')) {
      seen.add('live');
      mark('live');
    }
    if (!seen.has('cards') && document.querySelector('.shell-home .shell-comic-card')) {
      seen.add('cards');
      mark('cards');
    }
    if (seen.size === 2) watch.disconnect();
  });
  watch.observe(document, { childList: true, subtree: true, attributes: true, attributeFilter: ['aria-busy'] });
})();
)js";
}

} // namespace inkvoyage::bridge
