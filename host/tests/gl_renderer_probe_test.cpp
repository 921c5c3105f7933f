/*
 * Runs the real helper program to ask what GL renders with, and checks that the three outcomes
 * stay distinct: a renderer name, an empty string for no context, and no value when the helper
 * cannot run.
 */
#include "platform/gtk/gl_renderer_probe.hpp"

#include <fstream>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/drawing_mode.hpp"

namespace inkvoyage::platform::gtk {
namespace {

const std::filesystem::path helper = INKVOYAGE_TEST_GL_PROBE;

// Looks for driver libraries among the files mapped into this process; if the map cannot be
// opened, the answer is false.
bool maps_a_gl_driver() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("_dri.so") != std::string::npos || line.find("libLLVM") != std::string::npos ||
        line.find("libgallium") != std::string::npos) {
      return true;
    }
  }
  return false;
}

TEST(GlRendererProbe, AsksTheHelperWhatGlRendersWithAndLoadsNoDriverItself) {
  // Threads of the app's libraries run before the probe does; the helper does not mind them.
  std::promise<void> stop;
  std::thread other([done = stop.get_future()] { done.wait(); });
  const std::optional<std::string> renderer = probe_gl_renderer(helper, "software");
  // Must precede join, which would otherwise wait for ever. Both come before the ASSERT, whose
  // early return would destroy a joinable thread and end the process.
  stop.set_value();
  other.join();
  ASSERT_TRUE(renderer.has_value());
  EXPECT_TRUE(software_renderer(*renderer)) << *renderer;
  EXPECT_EQ(renderer->find('\n'), std::string::npos);
  EXPECT_FALSE(maps_a_gl_driver()) << "the driver was loaded by the helper alone";
}

TEST(GlRendererProbe, SaysNoContextForADeviceGlDoesNotHave) {
  EXPECT_EQ(probe_gl_renderer(helper, "/dev/dri/renderD999"), std::string{});
}

TEST(GlRendererProbe, CannotAskWithoutTheHelper) {
  EXPECT_EQ(probe_gl_renderer(helper.parent_path() / "no-such-helper", "software"), std::nullopt);
  EXPECT_EQ(probe_gl_renderer({}, "software"), std::nullopt);
}

TEST(GlRendererProbe, FindsTheHelperWhereTheBuildPutsItBesideTheApp) {
  // Compares the files themselves, so differently spelled paths still match.
  EXPECT_TRUE(std::filesystem::equivalent(gl_probe_helper(INKVOYAGE_TEST_APP), helper));
}

} // namespace
} // namespace inkvoyage::platform::gtk
