// The registry of bodies handed to the interface: what goes unread too long is released, a body
// being read never is, and a late read can still learn what happened to its body.

#include <algorithm>

#include <gtest/gtest.h>

#include "http/held_bodies.hpp"

namespace inkvoyage::http {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct Body {
  int id = 0;
  bool reading = false; // a read waits for its data
};

const auto reading = [](const Body &body) { return body.reading; };

std::vector<int> ids(const std::vector<std::shared_ptr<Body>> &bodies) {
  std::vector<int> out;
  out.reserve(bodies.size());
  for (const auto &body : bodies) {
    out.push_back(body->id);
  }
  return out;
}

class HeldBodiesTest : public ::testing::Test {
protected:
  const Clock::time_point t0{};
  HeldBodies<Body> held{HeldBodyLimits{3, milliseconds(10'000), milliseconds(60'000)}};

  std::shared_ptr<Body> add(int id, long at_ms) {
    auto body = std::make_shared<Body>(Body{id});
    held.add(static_cast<std::uint64_t>(id), body, t0 + milliseconds(at_ms));
    return body;
  }
  std::vector<int> release_at(long ms) {
    return ids(held.release_unread(t0 + milliseconds(ms), reading));
  }
};

TEST_F(HeldBodiesTest, ReleasesABodyUnreadForTheLimitEvenWhenFewAreOpen) {
  add(1, 0);
  add(2, 30'000);
  EXPECT_EQ(release_at(59'999), std::vector<int>{});
  EXPECT_EQ(release_at(60'000), std::vector<int>{1});
  EXPECT_EQ(held.size(), 1u);
  EXPECT_TRUE(held.was_released(1));
  EXPECT_FALSE(held.was_released(2));
  EXPECT_EQ(release_at(90'000), std::vector<int>{2});
}

TEST_F(HeldBodiesTest, AReadKeepsABodyAndAWaitingReadNeverLetsItGo) {
  add(1, 0);
  auto waiting = add(2, 0);
  waiting->reading = true;
  ASSERT_NE(held.touch(1, t0 + milliseconds(50'000)), nullptr);
  EXPECT_EQ(release_at(100'000), std::vector<int>{});
  EXPECT_EQ(release_at(110'000), std::vector<int>{1});
  EXPECT_EQ(release_at(10'000'000), std::vector<int>{});
  waiting->reading = false;
  EXPECT_EQ(release_at(10'000'000), std::vector<int>{2});
}

TEST_F(HeldBodiesTest, BeyondItsCountReleasesTheLongestUnreadOnceIdle) {
  for (int id = 1; id <= 5; ++id) {
    add(id, 100L * id);
  }
  // Five open, but none idle yet: all stay.
  EXPECT_EQ(release_at(9'000), std::vector<int>{});
  held.touch(1, t0 + milliseconds(9'000));
  // Idle now are 2 to 5; two must go for three to remain, the longest unread first.
  EXPECT_EQ(release_at(10'600), (std::vector<int>{2, 3}));
  EXPECT_EQ(held.size(), 3u);
  EXPECT_EQ(release_at(10'700), std::vector<int>{});
}

TEST_F(HeldBodiesTest, BodiesThatEndOrAreCancelledAreTakenNotReleased) {
  add(1, 0);
  EXPECT_EQ(held.take(1)->id, 1);
  EXPECT_EQ(held.take(1), nullptr);
  EXPECT_EQ(held.touch(1, t0), nullptr);
  EXPECT_FALSE(held.was_released(1));
}

TEST_F(HeldBodiesTest, RemembersTheLatestReleasedIdsOnly) {
  for (int id = 1; id <= 70; ++id) {
    add(id, 0);
  }
  EXPECT_EQ(release_at(60'000).size(), 70u);
  EXPECT_FALSE(held.was_released(6));
  EXPECT_TRUE(held.was_released(7));
  EXPECT_TRUE(held.was_released(70));
}

TEST_F(HeldBodiesTest, HandsEverythingBackWhenEmptied) {
  add(1, 0);
  add(2, 0);
  auto all = ids(held.take_all());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<int>{1, 2}));
  EXPECT_EQ(held.size(), 0u);
}

} // namespace
} // namespace inkvoyage::http
