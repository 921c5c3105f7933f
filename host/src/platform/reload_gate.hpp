#pragma once
// Whether a window whose web process has ended may load its page again. A page that ends its
// process over and over (a crash it causes itself, or memory it cannot live within) would only
// end it again, so after a few ends in a short time the window waits for the user instead.

#include <chrono>
#include <cstddef>
#include <deque>

namespace inkvoyage::platform {

class ReloadGate {
public:
  using Clock = std::chrono::steady_clock;

  /** `ends` ends within `within` stop the reloading; fewer are each reloaded at once. */
  explicit ReloadGate(std::size_t ends = 3, std::chrono::seconds within = std::chrono::seconds(60))
      : ends_(ends), within_(within) {}

  /** Counts an end at `now`; true when the page may be loaded again by itself. */
  bool may_reload(Clock::time_point now);

  /** The user asked to try again: the ends so far no longer count. */
  void reset() { recent_.clear(); }

private:
  std::size_t ends_;
  std::chrono::seconds within_;
  std::deque<Clock::time_point> recent_;
};

} // namespace inkvoyage::platform
