#pragma once
// The system's proxy settings as a plain function: the platform provides it (GLib on Linux),
// the HTTP client takes it, and neither knows the other.

#include <functional>
#include <string>
#include <vector>

#include "result.hpp"

namespace inkvoyage {

/**
 * The system's proxies for `url`, most preferred first, as URIs ("direct://",
 * "http://host:port", "socks5://host:port", ...): the desktop's settings and the `*_proxy` /
 * `no_proxy` variables, as the web view's own loads take them. It may block for a while, or for
 * ever (a PAC script, a stuck desktop service): never call it on the main thread or the transfer
 * thread. Callable from any thread, without a display.
 */
using ProxyLookup = std::function<Result<std::vector<std::string>>(const std::string &url)>;

} // namespace inkvoyage
