#include "platform/drawing_mode.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace inkvoyage::platform {
namespace {

// Device strings as the libraries report them: Mesa's software device (llvmpipe), a Mesa
// hardware device, and NVIDIA's proprietary EGL device.
const std::string mesa_software = "EGL_MESA_device_software EGL_EXT_device_drm_render_node";
const std::string mesa_drm = "EGL_EXT_device_drm EGL_EXT_device_drm_render_node";
const std::string nvidia_cuda = "EGL_NV_device_cuda EGL_EXT_device_drm "
                                "EGL_EXT_device_drm_render_node EGL_EXT_device_query_name "
                                "EGL_EXT_device_persistent_id";

RenderNode node(const std::string &driver, const std::string &path = "/dev/dri/renderD128",
                bool boot_display = true, bool accessible = true) {
  return {path, driver, boot_display, accessible};
}

struct Row {
  const char *name;
  std::vector<RenderNode> nodes;
  bool nvidia_driver;
  std::optional<std::vector<EglDevice>> egl;
  std::map<std::string, std::string> environment;
  bool automation;
  DrawingMode mode;
  bool dmabuf_off;
};

const std::vector<Row> &rows() {
  using M = DrawingMode;
  static const std::vector<Row> table = {
      // No GPU: Xvfb with Mesa's llvmpipe, this project's development machines and CI.
      {"no render node, only the software device",
       {},
       false,
       std::nullopt,
       {},
       false,
       M::never,
       false},
      {"software device listed",
       {},
       false,
       std::vector<EglDevice>{{mesa_software, ""}},
       {},
       false,
       M::never,
       false},
      {"vgem node and the software device",
       {node("vgem")},
       false,
       std::vector<EglDevice>{{mesa_drm, "/dev/dri/renderD128"}, {mesa_software, ""}},
       {},
       false,
       M::never,
       false},
      {"a node this user cannot open",
       {node("i915", "/dev/dri/renderD128", true, false)},
       false,
       std::nullopt,
       {},
       false,
       M::never,
       false},
      {"listed hardware device whose node cannot be opened",
       {node("amdgpu", "/dev/dri/renderD128", true, false)},
       false,
       std::vector<EglDevice>{{mesa_drm, "/dev/dri/renderD128"}, {mesa_software, ""}},
       {},
       false,
       M::never,
       false},
      // A GPU under Mesa.
      {"intel",
       {node("i915")},
       false,
       std::vector<EglDevice>{{mesa_drm, "/dev/dri/renderD128"}, {mesa_software, ""}},
       {},
       false,
       M::always,
       false},
      {"amd",
       {node("amdgpu")},
       false,
       std::vector<EglDevice>{{mesa_drm, "/dev/dri/renderD128"}, {mesa_software, ""}},
       {},
       false,
       M::always,
       false},
      {"render node, GL library without a device list",
       {node("amdgpu")},
       false,
       std::nullopt,
       {},
       false,
       M::always,
       false},
      {"nouveau is Mesa's",
       {node("nouveau")},
       false,
       std::vector<EglDevice>{{mesa_drm, "/dev/dri/renderD128"}, {mesa_software, ""}},
       {},
       false,
       M::always,
       false},
      {"render node but GL lists only software",
       {node("virtio_gpu")},
       false,
       std::vector<EglDevice>{{mesa_software, ""}},
       {},
       false,
       M::never,
       false},
      // NVIDIA's proprietary driver: composited, without the DMA-BUF renderer.
      {"nvidia with nvidia-drm",
       {node("nvidia")},
       true,
       std::vector<EglDevice>{{nvidia_cuda, "/dev/dri/renderD128"}, {mesa_software, ""}},
       {},
       false,
       M::always,
       true},
      {"nvidia without nvidia-drm: no node",
       {},
       true,
       std::vector<EglDevice>{{"EGL_NV_device_cuda", ""}},
       {},
       false,
       M::always,
       true},
      {"nvidia, the user's own DMA-BUF setting wins",
       {node("nvidia")},
       true,
       std::nullopt,
       {{"WEBKIT_DISABLE_DMABUF_RENDERER", "0"}},
       false,
       M::always,
       false},
      {"laptop: intel draws the display, nvidia sits beside it",
       {node("i915"), node("nvidia", "/dev/dri/renderD129", false)},
       true,
       std::vector<EglDevice>{{mesa_drm, "/dev/dri/renderD128"},
                              {nvidia_cuda, "/dev/dri/renderD129"},
                              {mesa_software, ""}},
       {},
       false,
       M::always,
       false},
      {"laptop: the engine told to draw on the nvidia node",
       {node("i915"), node("nvidia", "/dev/dri/renderD129", false)},
       true,
       std::nullopt,
       {{"WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/dri/renderD129"}},
       false,
       M::always,
       true},
      {"desktop: nvidia draws the display, intel beside it",
       {node("i915", "/dev/dri/renderD128", false), node("nvidia", "/dev/dri/renderD129", true)},
       true,
       std::nullopt,
       {},
       false,
       M::always,
       true},
      // The engine's and Mesa's own variables.
      {"compositing disabled by the user",
       {node("amdgpu")},
       false,
       std::nullopt,
       {{"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}},
       false,
       M::never,
       false},
      {"the engine reads 0 as unset",
       {node("amdgpu")},
       false,
       std::nullopt,
       {{"WEBKIT_DISABLE_COMPOSITING_MODE", "0"}},
       false,
       M::always,
       false},
      {"compositing forced by the user",
       {},
       false,
       std::nullopt,
       {{"WEBKIT_FORCE_COMPOSITING_MODE", "1"}},
       false,
       M::always,
       false},
      {"forced compositing on nvidia keeps the fix",
       {node("nvidia")},
       true,
       std::nullopt,
       {{"WEBKIT_FORCE_COMPOSITING_MODE", "1"}},
       false,
       M::always,
       true},
      {"Mesa told to use software",
       {node("i915")},
       false,
       std::nullopt,
       {{"LIBGL_ALWAYS_SOFTWARE", "true"}},
       false,
       M::never,
       false},
      {"Mesa's false",
       {node("i915")},
       false,
       std::nullopt,
       {{"LIBGL_ALWAYS_SOFTWARE", "0"}},
       false,
       M::always,
       false},
      // The test knob, read only by a driven test build.
      {"knob: always without a GPU",
       {},
       false,
       std::nullopt,
       {{"INKVOYAGE_ACCELERATION_POLICY", "always"}},
       true,
       M::always,
       false},
      {"knob: on-demand",
       {},
       false,
       std::nullopt,
       {{"INKVOYAGE_ACCELERATION_POLICY", "on-demand"}},
       true,
       M::on_demand,
       false},
      {"knob: never on a GPU",
       {node("amdgpu")},
       false,
       std::nullopt,
       {{"INKVOYAGE_ACCELERATION_POLICY", "never"}},
       true,
       M::never,
       false},
      {"knob: ignored outside automation",
       {},
       false,
       std::nullopt,
       {{"INKVOYAGE_ACCELERATION_POLICY", "always"}},
       false,
       M::never,
       false},
      {"knob: unknown word falls back to the probe",
       {node("amdgpu")},
       false,
       std::nullopt,
       {{"INKVOYAGE_ACCELERATION_POLICY", "gpu"}},
       true,
       M::always,
       false},
  };
  return table;
}

TEST(DrawingMode, ChoosesFromTheMachine) {
  for (const Row &row : rows()) {
    SCOPED_TRACE(row.name);
    DrawingFacts facts;
    facts.render_nodes = row.nodes;
    facts.nvidia_driver = row.nvidia_driver;
    facts.egl_devices = row.egl;
    facts.environment = row.environment;
    const DrawingChoice choice = choose_drawing_mode(facts, row.automation);
    EXPECT_EQ(drawing_mode_name(choice.mode), std::string{drawing_mode_name(row.mode)});
    EXPECT_EQ(choice.disable_dmabuf_renderer, row.dmabuf_off);
    EXPECT_FALSE(choice.reason.empty());
  }
}

TEST(DrawingMode, AsksTheGlLibraryOnlyWhereAGpuMayBe) {
  DrawingFacts none;
  EXPECT_FALSE(wants_egl_devices(none));
  DrawingFacts vgem;
  vgem.render_nodes = {node("vgem")};
  EXPECT_FALSE(wants_egl_devices(vgem));
  DrawingFacts gpu;
  gpu.render_nodes = {node("i915")};
  EXPECT_TRUE(wants_egl_devices(gpu));
  DrawingFacts nvidia;
  nvidia.nvidia_driver = true;
  EXPECT_TRUE(wants_egl_devices(nvidia));
  gpu.environment = {{"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}};
  EXPECT_FALSE(wants_egl_devices(gpu));
}

} // namespace
} // namespace inkvoyage::platform
