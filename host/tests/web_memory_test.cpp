#include "platform/web_memory.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace inkvoyage::platform {
namespace {

constexpr std::uint64_t gib = std::uint64_t{1} << 30U;

TEST(WebMemory, TheLimitFollowsTheMachineWithinItsBounds) {
  struct Row {
    std::uint64_t physical;
    std::uint64_t limit_mib;
  };
  const Row rows[] = {
      {2 * gib, 1024},   // half of a very small machine
      {4 * gib, 1536},   // at least 1.5 GiB
      {6 * gib, 1536},   // a quarter would be less
      {8 * gib, 2048},   // a quarter
      {16 * gib, 4096},  // a quarter, at the ceiling
      {24 * gib, 4096},  // the ceiling
      {128 * gib, 4096}, // the ceiling
      {gib / 2, 256},    // half, however small
  };
  for (const Row &row : rows) {
    EXPECT_EQ(web_memory_limits(row.physical).limit_mib, row.limit_mib)
        << row.physical / (gib / 1024) << " MiB";
  }
}

TEST(WebMemory, FreesMemoryOnTheWayAndEndsTheProcessAtTheLimit) {
  const WebMemoryLimits limits = web_memory_limits(8 * gib);
  // The engine refuses thresholds out of this order.
  EXPECT_GT(limits.conservative, 0.0);
  EXPECT_LT(limits.conservative, limits.strict);
  EXPECT_LT(limits.strict, limits.kill);
  EXPECT_DOUBLE_EQ(limits.kill, 1.0);
  EXPECT_GT(limits.poll_seconds, 0.0);
  EXPECT_EQ(web_memory_limits_of(0).limit_mib, 1U);
}

} // namespace
} // namespace inkvoyage::platform
