#pragma once
// Which proxy a request takes: the system's answer for the site (its proxies in order of
// preference, as URIs) turned into the one proxy string curl is given.

#include <string>
#include <vector>

#include "result.hpp"

namespace inkvoyage::http {

// The first proxy curl can use, as its CURLOPT_PROXY: empty for a direct connection. An error
// when the list holds nothing usable.
Result<std::string> curl_proxy(const std::vector<std::string> &proxies);

} // namespace inkvoyage::http
