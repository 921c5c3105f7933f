#pragma once
// The rule that ends a transfer making no progress: a request nobody answers, an answer that
// stops after its headers, a body that drips. A slow transfer that keeps moving is never ended by
// it, however long its page takes.
//
// The interface applies the same rule in browser mode (ui/site/stall-watch.ts): a transfer has
// stalled once `seconds` whole seconds in a row, counted from its start, have each brought fewer
// than `min_bytes_per_second` bytes of body. The wait for the response's headers brings none, so
// it counts like a silent body.

#include <chrono>
#include <cstddef>
#include <string>

namespace inkvoyage::http {

struct StallLimit {
  // Bytes of body a second below which that second counts as slow.
  long min_bytes_per_second = 0;
  // Slow seconds in a row that end a transfer; 0 turns the limit off.
  long seconds = 0;
};

class StallWatch {
public:
  using Clock = std::chrono::steady_clock;

  StallWatch(StallLimit limit, Clock::time_point start);

  void arrived(Clock::time_point at, std::size_t bytes);
  // Whether the limit's slow seconds in a row have passed by `now`.
  [[nodiscard]] bool stalled(Clock::time_point now);
  // Counts afresh from `now`: the client held the transfer back itself (a full buffer nobody has
  // read yet), which says nothing about the connection.
  void restart(Clock::time_point now);

private:
  void close_seconds(Clock::time_point now);

  StallLimit limit_;
  Clock::time_point start_;
  long long second_ = 0;  // the second being counted, from the start
  std::size_t bytes_ = 0; // what it has brought so far
  long long slow_ = 0;    // closed seconds in a row below the threshold
};

// The message of a transfer the watch ended, worded by whether its status line had arrived.
std::string stall_message(bool status_seen, const std::string &url);

} // namespace inkvoyage::http
