/*
 * Counts body bytes per whole second since the start; arrived() and stalled() both close the
 * seconds that have passed before doing anything else, so no timer is needed.
 */
#include "http/stall_watch.hpp"

namespace inkvoyage::http {

StallWatch::StallWatch(StallLimit limit, Clock::time_point start) : limit_(limit), start_(start) {}

void StallWatch::close_seconds(Clock::time_point now) {
  const long long current = std::chrono::duration_cast<std::chrono::seconds>(now - start_).count();
  if (current <= second_) {
    return;
  }
  const auto threshold = static_cast<std::size_t>(limit_.min_bytes_per_second);
  // With a threshold of 1024, 500 bytes in second 0 and the next call at 3.2 s, second 0 adds one
  // and the two silent seconds after it add two: slow_ is 3.
  slow_ = bytes_ < threshold ? slow_ + 1 : 0;
  if (threshold > 0) {
    slow_ += current - second_ - 1; // the seconds between brought nothing
  }
  second_ = current;
  bytes_ = 0;
}

void StallWatch::arrived(Clock::time_point at, std::size_t bytes) {
  close_seconds(at);
  bytes_ += bytes;
}

bool StallWatch::stalled(Clock::time_point now) {
  close_seconds(now);
  return limit_.seconds > 0 && slow_ >= limit_.seconds;
}

void StallWatch::restart(Clock::time_point now) {
  start_ = now;
  second_ = 0;
  bytes_ = 0;
  slow_ = 0;
}

std::string stall_message(bool status_seen, const std::string &url) {
  return status_seen ? "error reading a stalled body for url (" + url + ")"
                     : "error waiting for a response for url (" + url + ")";
}

} // namespace inkvoyage::http
