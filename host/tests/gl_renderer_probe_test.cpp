#include "platform/gtk/gl_renderer_probe.hpp"

#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/drawing_mode.hpp"

namespace inkvoyage::platform::gtk {
namespace {

// Mesa's software device, which every Mesa lists: the one device GL has on a machine without a GPU.
EGLDeviceEXT software_device() {
  auto query_devices =
      reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
  auto query_string = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(
      eglGetProcAddress("eglQueryDeviceStringEXT"));
  EGLint count = 0;
  if (query_devices == nullptr || query_string == nullptr ||
      query_devices(0, nullptr, &count) != EGL_TRUE) {
    return EGL_NO_DEVICE_EXT;
  }
  std::vector<EGLDeviceEXT> devices(static_cast<std::size_t>(count));
  query_devices(count, devices.data(), &count);
  for (EGLDeviceEXT device : devices) {
    const char *extensions = query_string(device, EGL_EXTENSIONS);
    if (extensions != nullptr &&
        std::string(extensions).find("EGL_MESA_device_software") != std::string::npos) {
      return device;
    }
  }
  return EGL_NO_DEVICE_EXT;
}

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

TEST(GlRendererProbe, AsksInAChildWhatGlRendersWith) {
  const EGLDeviceEXT device = software_device();
  if (device == EGL_NO_DEVICE_EXT) {
    GTEST_SKIP() << "no Mesa software device here";
  }
  ASSERT_FALSE(maps_a_gl_driver());
  const std::optional<std::string> renderer = probe_gl_renderer(device);
  ASSERT_TRUE(renderer.has_value());
  EXPECT_TRUE(software_renderer(*renderer)) << *renderer;
  EXPECT_FALSE(maps_a_gl_driver()) << "the driver was loaded by the child alone";
}

TEST(GlRendererProbe, DoesNotForkAProcessThatRunsThreads) {
  const EGLDeviceEXT device = software_device();
  if (device == EGL_NO_DEVICE_EXT) {
    GTEST_SKIP() << "no Mesa software device here";
  }
  std::promise<void> stop;
  std::thread other([done = stop.get_future()] { done.wait(); });
  EXPECT_EQ(probe_gl_renderer(device), std::nullopt);
  stop.set_value();
  other.join();
}

} // namespace
} // namespace inkvoyage::platform::gtk
