#pragma once
// Which proxy a request takes: the system's answer for the site (its proxies in order of
// preference, as URIs) turned into the one proxy string curl is given.

#include <functional>
#include <string>
#include <vector>

#include "result.hpp"

namespace inkvoyage::http {

// The system's proxies for `url`, most preferred first ("direct://", "http://host:port",
// "socks5://host:port", ...). It may block for a while (a PAC script, a desktop service), so it
// is never called on the main thread or the transfer thread. Must be callable from any thread.
using ProxyLookup = std::function<Result<std::vector<std::string>>(const std::string &url)>;

// The first proxy curl can use, as its CURLOPT_PROXY: empty for a direct connection. An error
// when the list holds nothing usable.
Result<std::string> curl_proxy(const std::vector<std::string> &proxies);

} // namespace inkvoyage::http
