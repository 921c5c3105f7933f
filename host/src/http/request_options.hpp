#pragma once
// The parts of a curl handle that change from one hop of a transfer to the next.

#include <cstddef>
#include <string>

#include "http/curl_handles.hpp"
#include "http/fetch_request.hpp"

namespace inkvoyage::http {

// The request line and headers of one hop, the interface's `origin` sent as its Origin header and
// `max_body` as the largest body curl accepts; `list` keeps the header list curl refers to. False
// when curl is out of memory.
bool set_request(CURL *easy, const std::string &method, const HeaderList &headers,
                 const std::string &origin, std::size_t max_body, CurlSlist &list);

// scheme://host:port of an admitted address, the port always written.
std::string origin_of(CURLU *url);

} // namespace inkvoyage::http
