#pragma once
// What a browser's fetch does on a redirect, which the client follows itself: which statuses it
// follows, how many hops, and when the request becomes a GET without its body.

#include <string>
#include <string_view>

namespace inkvoyage::http {

inline constexpr int max_redirects = 10;

// 301, 302, 303, 307 and 308; every other status, 304 and 300 included, is a final response even
// when it names a Location.
bool is_followed_redirect(long status);

// 301 and 302 turn POST into GET, 303 turns everything but GET and HEAD into GET.
bool redirect_becomes_get(long status, const std::string &method);

// Headers that describe a request body, dropped when a redirect drops the body.
bool is_body_header(std::string_view name);

} // namespace inkvoyage::http
