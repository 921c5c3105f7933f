/*
 * Sliding count: with the defaults, ends at 0, 10 and 20 seconds refuse the third.
 */
#include "platform/reload_gate.hpp"

namespace inkvoyage::platform {

bool ReloadGate::may_reload(Clock::time_point now) {
  recent_.push_back(now);
  while (!recent_.empty() && now - recent_.front() >= within_) {
    recent_.pop_front();
  }
  return recent_.size() < ends_;
}

} // namespace inkvoyage::platform
