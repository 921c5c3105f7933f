/*
 * Decides which addresses may go to the system and turns two bridge commands into platform calls.
 * A click caught by the page script becomes an opener_open_url call, and in_scope checks its
 * address before the platform gets it, so callers other than the script meet the same rule.
 * Outcomes travel back through the command's reply.
 */
#include "opener/opener.hpp"

#include <string>

#include "ascii.hpp"

namespace inkvoyage::opener {

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

} // namespace

bool in_scope(std::string_view address) {
  // The system handler receives the address as given, so it must be one clean token.
  for (const char c : address) {
    // Where char is signed, bytes of 0x80 and above would be negative and fail the test below; the
    // cast lets UTF-8 text through.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) {
      return false;
    }
  }
  const std::size_t colon = address.find(':');
  // An empty address has no colon, so address[0] is read only when there is a first character.
  if (colon == std::string_view::npos || colon == 0 || !is_alpha(address[0])) {
    return false;
  }
  std::string scheme;
  for (const char c : address.substr(0, colon)) {
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') {
      return false;
    }
    scheme += ascii_lower(c);
  }
  const std::string_view rest = address.substr(colon + 1);
  if (scheme == "mailto" || scheme == "tel") {
    return true;
  }
  if (scheme == "http" || scheme == "https") {
    return rest.size() > 2 && rest.substr(0, 2) == "//" && rest[2] != '/';
  }
  return false;
}

std::vector<Command> commands(platform::Platform &platform) {
  // Both handlers hold the platform by reference, so it must outlive the returned commands.
  auto open_url = [&platform](const nlohmann::json &args, const Reply &reply) {
    const auto &url = args.at("url").get_ref<const std::string &>();
    if (!in_scope(url)) {
      reply(Error{"opener_open_url: address not allowed by the opener scope: " + url});
      return;
    }
    Result<Unit> opened = platform.open_uri(url);
    reply(opened.ok() ? Result<nlohmann::json>(nullptr)
                      : Result<nlohmann::json>(Error{opened.error()}));
  };
  auto reveal = [&platform](const nlohmann::json &args, const Reply &reply) {
    const std::filesystem::path path(args.at("path").get_ref<const std::string &>());
    if (!path.is_absolute()) {
      reply(Error{"opener_reveal_item: the path must be absolute"});
      return;
    }
    // The callback keeps its own copy of reply, so it can still answer after this handler has
    // returned.
    platform.reveal_item(path, [reply](const Result<Unit> &shown) {
      reply(shown.ok() ? Result<nlohmann::json>(nullptr)
                       : Result<nlohmann::json>(Error{shown.error()}));
    });
  };
  return {
      {"opener_open_url", Permission::permission_set, open_url, {{"url", ArgumentType::text}}},
      {"opener_reveal_item", Permission::permission_set, reveal, {{"path", ArgumentType::text}}},
  };
}

std::string_view page_script() {
  // A click the page has already handled is left alone, and composedPath also finds links inside
  // open shadow trees. The default action is prevented only once the scheme and the bridge are
  // known to be there; otherwise the click keeps its normal effect.
  return R"js((() => {
  const schemes = new Set(['http:', 'https:', 'mailto:', 'tel:']);
  document.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.composedPath().find(
      (node) => node instanceof Element && node.nodeName.toUpperCase() === 'A');
    if (!link) return;
    // SVG links carry their address and target as animated strings.
    const text = (value) => (typeof value === 'string' ? value : value && value.animVal);
    const href = text(link.href);
    if (!href) return;
    const target = text(link.target);
    if (target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new URL(href, document.baseURI);
    } catch {
      return;
    }
    if (!schemes.has(url.protocol)) return;
    const bridge = window.__INKVOYAGE__;
    if (!bridge) return;
    event.preventDefault();
    bridge.invoke('opener_open_url', { url: url.href }).catch(() => {});
  });
})();
)js";
}

} // namespace inkvoyage::opener
