#include "window/view_place.hpp"

#include <gtest/gtest.h>

#include <string>

#include "test_support.hpp"

namespace inkvoyage::window {
namespace {

using nlohmann::json;
using testing::call;

TEST(ViewPlace, ComesBackOnceAfterEachEndAndNeverOnANormalStart) {
  PlaceKeeper keeper;
  const auto commands = place_commands(keeper);
  auto take = [&commands] { return call(commands, "webview_take_place", json::object()); };

  // A normal start: nothing to come back to, however often the page asks.
  EXPECT_EQ(*take(), json(nullptr));
  ASSERT_TRUE(call(commands, "webview_keep_place", {{"place", R"({"tab":"home"})"}}).ok());
  EXPECT_EQ(*take(), json(nullptr));

  // The web process ended: the page loaded again finds the newest place, once.
  ASSERT_TRUE(call(commands, "webview_keep_place", {{"place", R"({"tab":"search"})"}}).ok());
  keeper.web_process_ended();
  EXPECT_EQ(*take(), json(R"({"tab":"search"})"));
  EXPECT_EQ(*take(), json(nullptr));

  // Ended again before the page told anything new: the same place once more.
  keeper.web_process_ended();
  EXPECT_EQ(*take(), json(R"({"tab":"search"})"));
}

TEST(ViewPlace, AnEndBeforeAnyPlaceWasKeptBringsNothingBack) {
  PlaceKeeper keeper;
  keeper.web_process_ended();
  EXPECT_EQ(keeper.take(), std::nullopt);
}

TEST(ViewPlace, RefusesAPlaceTooLargeAndKeepsTheOneBefore) {
  PlaceKeeper keeper;
  const auto commands = place_commands(keeper);
  ASSERT_TRUE(call(commands, "webview_keep_place", {{"place", "before"}}).ok());
  const Result<json> refused =
      call(commands, "webview_keep_place", {{"place", std::string(max_place_bytes + 1, 'x')}});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(),
            "invalid argument `place` for command webview_keep_place: longer than 16384 bytes");
  keeper.web_process_ended();
  EXPECT_EQ(keeper.take(), "before");
}

} // namespace
} // namespace inkvoyage::window
