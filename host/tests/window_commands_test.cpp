/*
 * Runs the window commands against a window that writes each call down as text, so a test can
 * compare a plain list of strings. commands() takes a function that yields the window, and call()
 * hands a command its JSON arguments; then either a window method runs or an error comes back. The
 * tests cover accepted values, refused values and a window that does not exist yet.
 */
#include "window/window_commands.hpp"

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace inkvoyage::window {
namespace {

using nlohmann::json;
using testing::call;

struct RecordingWindow : platform::Window {
  std::string name = "main";
  std::vector<std::string> calls;
  const std::string &label() const override { return name; }
  Result<Unit> start_dragging() override {
    calls.push_back("drag");
    return Unit{};
  }
  Result<Unit> set_title_bar_style(platform::TitleBarStyle style) override {
    // The style is noted by its enum number, so renumbering TitleBarStyle would change the
    // expected "title 2" and "title 0".
    calls.push_back("title " + std::to_string(static_cast<int>(style)));
    return Unit{};
  }
  Result<Unit> set_background_color(platform::Rgba c) override {
    calls.push_back("window " + describe(c));
    return Unit{};
  }
  Result<Unit> set_theme(std::optional<platform::Theme> theme) override {
    // The empty optional is tested first, since reading *theme without a value is undefined.
    calls.push_back(!theme                            ? "theme none"
                    : *theme == platform::Theme::dark ? "theme dark"
                                                      : "theme light");
    return Unit{};
  }
  Result<Unit> set_webview_background_color(platform::Rgba c) override {
    calls.push_back("view " + describe(c));
    return Unit{};
  }
  static std::string describe(platform::Rgba c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a);
  }
};

TEST(WindowCommands, CarryTheirArgumentsToTheWindow) {
  RecordingWindow window;
  // Before `::` only namespaces, types and templates are looked up, so `window::commands` finds
  // the namespace although a local variable is also named window.
  const auto commands = window::commands([&window] { return &window; });
  EXPECT_TRUE(call(commands, "window_start_dragging", json::object()).ok());
  EXPECT_TRUE(call(commands, "window_set_title_bar_style", {{"style", "overlay"}}).ok());
  EXPECT_TRUE(call(commands, "window_set_title_bar_style", {{"style", "visible"}}).ok());
  EXPECT_TRUE(call(commands, "window_set_background_color", {{"color", {17, 17, 19, 255}}}).ok());
  // Three numbers are enough: alpha then becomes 255, as the recorded "view 255,255,255,255"
  // shows.
  EXPECT_TRUE(call(commands, "webview_set_background_color", {{"color", {255, 255, 255}}}).ok());
  EXPECT_TRUE(call(commands, "window_set_theme", {{"theme", "light"}}).ok());
  EXPECT_TRUE(call(commands, "window_set_theme", {{"theme", "dark"}}).ok());
  EXPECT_TRUE(call(commands, "window_set_theme", {{"theme", nullptr}}).ok());
  EXPECT_EQ(window.calls, (std::vector<std::string>{"drag", "title 2", "title 0",
                                                    "window 17,17,19,255", "view 255,255,255,255",
                                                    "theme light", "theme dark", "theme none"}));
}

TEST(WindowCommands, RefuseValuesOutsideTheirRangeWithoutTouchingTheWindow) {
  RecordingWindow window;
  const auto commands = window::commands([&window] { return &window; });
  // The rows cover unknown words, too few and too many channels, and a channel that is above 255,
  // negative, fractional or a string.
  const std::pair<const char *, json> refused[] = {
      {"window_set_title_bar_style", {{"style", "hidden"}}},
      {"window_set_theme", {{"theme", "sepia"}}},
      {"window_set_background_color", {{"color", {1, 2}}}},
      {"window_set_background_color", {{"color", {1, 2, 3, 4, 5}}}},
      {"window_set_background_color", {{"color", {256, 0, 0, 255}}}},
      {"window_set_background_color", {{"color", {-1, 0, 0, 255}}}},
      {"webview_set_background_color", {{"color", {0.5, 0, 0, 255}}}},
      {"webview_set_background_color", {{"color", {"0", 0, 0, 255}}}},
  };
  for (const auto &[name, args] : refused) {
    Result<json> answer = call(commands, name, args);
    ASSERT_FALSE(answer.ok()) << name << " " << args.dump();
    EXPECT_NE(answer.error().find(name), std::string::npos) << answer.error();
  }
  // One window serves all the rows, so a single setter call made before a refusal would show up
  // here.
  EXPECT_TRUE(window.calls.empty());
}

TEST(WindowCommands, FailCleanlyBeforeTheWindowExists) {
  // A null window from the getter must turn into an error that names the command.
  const auto commands = window::commands([] { return nullptr; });
  Result<json> answer = call(commands, "window_start_dragging", json::object());
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "window_start_dragging: the window does not exist");
}

} // namespace
} // namespace inkvoyage::window
