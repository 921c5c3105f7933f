#pragma once
// How the client's failures read: "error <what went wrong> for url (<url>)", the wording the
// interface has always shown for a failed page, which users and the interface's tests know; every
// failure the host adds is worded the same way.

#include <cstddef>
#include <string>

#include <curl/curl.h>

namespace inkvoyage::http {

// Failures while setting up the connection: resolution, connecting (to a proxy too, and its
// tunnel), TLS, the connect limit; also no proxy found in time.
bool is_sending_failure(CURLcode code);

std::string sending_failure(const std::string &url);
std::string body_too_large(std::size_t limit, const std::string &url);
std::string redirect_failure(const std::string &url);

} // namespace inkvoyage::http
