#include "http/proxy_choice.hpp"

#include <optional>
#include <string_view>

#include "ascii.hpp"

namespace inkvoyage::http {

namespace {

// curl's name for a proxy scheme the system gives, or nothing for one it cannot use. SOCKS 5 and
// 4a leave the site's name to the proxy, as the web view's own loads do; plain "socks" is 5.
std::optional<std::string> curl_scheme(const std::string &scheme) {
  if (scheme == "http" || scheme == "https" || scheme == "socks4" || scheme == "socks4a") {
    return scheme;
  }
  if (scheme == "socks" || scheme == "socks5") {
    return "socks5h";
  }
  return std::nullopt;
}

} // namespace

Result<std::string> curl_proxy(const std::vector<std::string> &proxies) {
  // The first the client can use: a browser would try the later ones only when the first
  // cannot be reached, which this client reports instead.
  for (const std::string &proxy : proxies) {
    const auto separator = proxy.find("://");
    if (separator == std::string::npos || separator == 0) {
      continue;
    }
    const std::string scheme = ascii_lower(std::string_view(proxy).substr(0, separator));
    if (scheme == "direct") {
      return std::string();
    }
    const std::string_view rest = std::string_view(proxy).substr(separator + 3);
    if (auto named = curl_scheme(scheme); named && !rest.empty()) {
      return *named + "://" + std::string(rest);
    }
  }
  return Error{"no usable proxy among the system's settings"};
}

} // namespace inkvoyage::http
