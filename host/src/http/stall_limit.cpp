#include "http/stall_limit.hpp"

namespace inkvoyage::http {

bool apply_stall_limit(CURL *easy, const StallLimit &limit) {
  // curl measures the speed over its last few seconds and checks it once a second, from the
  // moment the request is sent: the wait for the status line counts as much as the body. A
  // transfer paused because the interface has not read its buffer yet is not checked.
  const long speed = limit.seconds > 0 ? limit.min_bytes_per_second : 0L;
  return curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, speed) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, limit.seconds) == CURLE_OK;
}

std::optional<std::string> stall_failure(CURLcode code, bool connected, bool status_seen,
                                         const std::string &url) {
  // The transfers have no overall time limit, so once connected this code is the stall limit's.
  if (code != CURLE_OPERATION_TIMEDOUT || !connected) {
    return std::nullopt;
  }
  if (!status_seen) {
    return "error waiting for a response for url (" + url + ")";
  }
  return "error reading a stalled body for url (" + url + ")";
}

} // namespace inkvoyage::http
