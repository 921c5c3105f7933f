#pragma once
// The limit that ends a transfer making no progress: a request nobody answers, an answer that
// stops after its headers, a body that drips. A slow connection that keeps moving is never ended
// by it, however long its page takes.

#include <optional>
#include <string>

#include <curl/curl.h>

namespace inkvoyage::http {

struct StallLimit {
  // Bytes a second below which a transfer counts as stalled.
  long min_bytes_per_second = 1024;
  // How long it may stay below that; 0 turns the limit off.
  long seconds = 0;
};

// Sets the limit on a transfer; false when curl refuses an option.
bool apply_stall_limit(CURL *easy, const StallLimit &limit);

// The message for a transfer curl ended with `code`, when that was the stall limit: after the
// connection was made (before it, a timeout is the connect limit's), worded by whether any status
// line had arrived. Otherwise nothing.
std::optional<std::string> stall_failure(CURLcode code, bool connected, bool status_seen,
                                         const std::string &url);

} // namespace inkvoyage::http
