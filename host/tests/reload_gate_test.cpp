/*
 * Drives a ReloadGate with made-up time points, so the minute-long limit is checked without
 * waiting.
 */
#include "platform/reload_gate.hpp"

#include <gtest/gtest.h>

namespace inkvoyage::platform {
namespace {

using std::chrono::seconds;

TEST(ReloadGate, ReloadsTwiceThenWaitsForTheUserOnTheThirdEndWithinAMinute) {
  ReloadGate gate;
  const auto start = ReloadGate::Clock::time_point{};
  EXPECT_TRUE(gate.may_reload(start));
  EXPECT_TRUE(gate.may_reload(start + seconds(20)));
  EXPECT_FALSE(gate.may_reload(start + seconds(59)));
  // Asking again from the message starts the count afresh.
  gate.reset();
  EXPECT_TRUE(gate.may_reload(start + seconds(61)));
  EXPECT_TRUE(gate.may_reload(start + seconds(62)));
  EXPECT_FALSE(gate.may_reload(start + seconds(63)));
}

TEST(ReloadGate, EndsFarApartAreEachReloaded) {
  ReloadGate gate;
  const auto start = ReloadGate::Clock::time_point{};
  for (int i = 0; i < 10; ++i) {
    // With 31 s between ends, the third comes 62 s after the first, so no three ends share a
    // minute and the gate goes on allowing reloads.
    EXPECT_TRUE(gate.may_reload(start + seconds(31 * i))) << "end " << i;
  }
}

} // namespace
} // namespace inkvoyage::platform
