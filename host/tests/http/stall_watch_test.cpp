// The stall rule on the timelines both layers' tests share (e2e/shared/stall-cases.json), so
// the interface's copy of the rule (ui/site/stall-watch.ts) cannot drift from this one.

#include <fstream>
#include <optional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "http/stall_watch.hpp"

namespace inkvoyage::http {
namespace {

using Clock = StallWatch::Clock;
using std::chrono::milliseconds;

nlohmann::json stall_cases() {
  std::ifstream in(HTTP_TEST_STALL_CASES);
  return nlohmann::json::parse(in);
}

// When the watch ends a timeline, checked at each whole second as the client's checks find it;
// nothing when the body completes first.
std::optional<long> stalled_at(const StallLimit &limit, const nlohmann::json &timeline) {
  const Clock::time_point start{};
  StallWatch watch(limit, start);
  const auto &pieces = timeline.at("pieces");
  const std::optional<long> end =
      timeline.at("end").is_null() ? std::nullopt : std::optional(timeline.at("end").get<long>());
  std::size_t next = 0;
  for (long second = 1; second <= 60; ++second) {
    const long now = second * 1000;
    if (end && *end < now) {
      return std::nullopt;
    }
    for (; next < pieces.size() && pieces[next][0].get<long>() < now; ++next) {
      watch.arrived(start + milliseconds(pieces[next][0].get<long>()),
                    pieces[next][1].get<std::size_t>());
    }
    if (watch.stalled(start + milliseconds(now))) {
      return now;
    }
  }
  ADD_FAILURE() << "a timeline with no end ran a minute without stalling";
  return std::nullopt;
}

TEST(StallWatch, EndsEachSharedTimelineWhereBothLayersDo) {
  const auto rule = stall_cases().at("rule");
  const StallLimit limit{rule.at("limit").at("minBytesPerSecond").get<long>(),
                         rule.at("limit").at("seconds").get<long>()};
  ASSERT_FALSE(rule.at("cases").empty());
  for (const auto &timeline : rule.at("cases")) {
    SCOPED_TRACE(timeline.at("name").get<std::string>());
    const auto expected = timeline.at("stalledAt").is_null()
                              ? std::nullopt
                              : std::optional(timeline.at("stalledAt").get<long>());
    EXPECT_EQ(stalled_at(limit, timeline), expected);
  }
}

TEST(StallWatch, JudgesAtAnyMomentWhatTheWholeSecondsBeforeItBrought) {
  const StallLimit limit{1000, 2};
  const Clock::time_point start{};
  StallWatch watch(limit, start);
  // Checked often or seldom, the answer is the same: the second under way does not count yet.
  EXPECT_FALSE(watch.stalled(start + milliseconds(1999)));
  EXPECT_TRUE(watch.stalled(start + milliseconds(2000)));

  StallWatch seldom(limit, start);
  EXPECT_TRUE(seldom.stalled(start + milliseconds(7300)));
}

TEST(StallWatch, CountsAfreshFromARestart) {
  const StallLimit limit{1000, 2};
  const Clock::time_point start{};
  StallWatch watch(limit, start);
  EXPECT_FALSE(watch.stalled(start + milliseconds(1500)));
  // Held back by the client from 1.5 s to 9 s: that time says nothing about the connection.
  watch.restart(start + milliseconds(9000));
  EXPECT_FALSE(watch.stalled(start + milliseconds(10500)));
  EXPECT_TRUE(watch.stalled(start + milliseconds(11000)));
}

TEST(StallWatch, AZeroWindowNeverEnds) {
  StallWatch off({1000, 0}, Clock::time_point{});
  EXPECT_FALSE(off.stalled(Clock::time_point{} + std::chrono::hours(1)));
}

TEST(StallWatch, WordsItsMessageByWhetherAStatusLineCame) {
  EXPECT_EQ(stall_message(false, "https://site.example/a"),
            "error waiting for a response for url (https://site.example/a)");
  EXPECT_EQ(stall_message(true, "https://site.example/a"),
            "error reading a stalled body for url (https://site.example/a)");
}

} // namespace
} // namespace inkvoyage::http
