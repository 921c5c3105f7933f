/*
 * Checks how the drawing mode and the DMA-BUF setting are chosen from facts about a machine, with
 * those facts written by hand. Two tables pair a machine with its expected result. The first
 * leaves the renderer unset; the second checks which EGL device would be asked, then hands over
 * the renderer string and checks the choice. The remaining tests cover the steps around that
 * choice: when the device list or the renderer need not be asked for, and which facts change the
 * key for a remembered renderer.
 */
#include "platform/drawing_mode.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace inkvoyage::platform {
namespace {

// Device strings as the libraries report them: Mesa's software device (llvmpipe), a Mesa
// hardware device, and NVIDIA's proprietary EGL device.
const std::string mesa_software = "EGL_MESA_device_software EGL_EXT_device_drm_render_node";
// The whole word EGL_EXT_device_drm is what this string has and the software one lacks. It is also
// the beginning of EGL_EXT_device_drm_render_node, which both carry, so a bare substring search
// for it would match the software device too.
const std::string mesa_drm = "EGL_EXT_device_drm EGL_EXT_device_drm_render_node";
// The pieces join into one string; the space ending the first two keeps neighbouring extension
// names from running together.
const std::string nvidia_cuda = "EGL_NV_device_cuda EGL_EXT_device_drm "
                                "EGL_EXT_device_drm_render_node EGL_EXT_device_query_name "
                                "EGL_EXT_device_persistent_id";

// By default the node can be opened, sits at renderD128 and belongs to the boot display, so a row
// spells out only what differs.
RenderNode node(const std::string &driver, const std::string &path = "/dev/dri/renderD128",
                bool boot_display = true, bool accessible = true) {
  // The braces fill RenderNode by position, with the path before the driver, the reverse of the
  // parameters above.
  return {path, driver, boot_display, accessible, ""};
}

// One machine and the choice expected for it. The entries are filled by position, so a member
// added or moved here has to be added or moved in each of them.
struct Row {
  const char *name;
  std::vector<RenderNode> nodes;
  // Kept apart from the nodes because the driver can be loaded without one: the row without
  // nvidia-drm has no node at all and still expects compositing.
  bool nvidia_driver;
  // No value means that no device list was obtained, which differs from a list without hardware.
  // An openable amdgpu node with no list expects always, while a virtio_gpu node with a list
  // naming only the software device expects never.
  std::optional<std::vector<EglDevice>> egl;
  std::map<std::string, std::string> environment;
  // Passed on as the second argument of choose_drawing_mode. With the policy variable set to
  // always and no GPU, true expects always and false expects never.
  bool automation;
  DrawingMode mode;
  // Expected value of disable_dmabuf_renderer. It stays false when the environment already sets
  // WEBKIT_DISABLE_DMABUF_RENDERER, even to 0, so that the user's value is kept.
  bool dmabuf_off;
};

const std::vector<Row> &rows() {
  using M = DrawingMode;
  // The laptop and desktop rows show that the adapter in use decides, not the mere presence of
  // NVIDIA. With i915 on renderD128 as boot display and nvidia on renderD129, DMA-BUF stays on.
  // Naming renderD129 in WEBKIT_WEB_RENDER_DEVICE_FILE, or moving the boot display flag to the
  // nvidia node, turns it off.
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
      {"a render node GL does not list",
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

// Here gl_renderer is never assigned, so the rows cover what is decided from nodes, driver, device
// list and environment alone.
TEST(DrawingMode, ChoosesFromTheMachine) {
  for (const Row &row : rows()) {
    // The checks below do not stop the loop, so the trace is what ties a failure to its row.
    SCOPED_TRACE(row.name);
    // Made anew for each row, so nothing carries over from the machine before.
    DrawingFacts facts;
    facts.render_nodes = row.nodes;
    facts.nvidia_driver = row.nvidia_driver;
    facts.egl_devices = row.egl;
    facts.environment = row.environment;
    const DrawingChoice choice = choose_drawing_mode(facts, row.automation);
    // Comparing names instead of enum values makes a failure print the mode as a word. The
    // std::string on one side makes it a comparison of text.
    EXPECT_EQ(drawing_mode_name(choice.mode), std::string{drawing_mode_name(row.mode)});
    EXPECT_EQ(choice.disable_dmabuf_renderer, row.dmabuf_off);
    // A choice must explain itself whatever the mode, so even the plain never rows need a reason.
    EXPECT_FALSE(choice.reason.empty());
  }
}

// Machines whose render node may or may not have hardware GL behind it, with the device lists
// Mesa gives (a device for every render node, its software device last) and the renderers GL
// reports there.
struct RendererRow {
  const char *name;
  std::vector<RenderNode> nodes;
  // Not optional as in Row: these machines always have a list, and probed is an index into it.
  std::vector<EglDevice> egl;
  std::map<std::string, std::string> environment;
  // Three cases: no value means the renderer was not asked, an empty string means GL made no
  // context, and other text is the renderer's name. On the same one-node list, no value expects
  // always but an empty string expects never.
  std::optional<std::string> renderer;
  // No value here means that no device should be asked at all.
  std::optional<std::size_t> probed; // the device whose renderer is asked
  DrawingMode mode;
  bool dmabuf_off;
};

// LLVM in a name does not prove software: the SVGA3D and AMD strings below contain it and expect
// always. Case cannot be relied on either, since virgl wraps the host's name as LLVMPIPE and that
// row expects never.
const std::string llvmpipe = "llvmpipe (LLVM 15.0.6, 256 bits)";

// The rows pair the same node and device list with different renderers, so that the renderer alone
// makes the difference: virtio_gpu with one_node expects never for llvmpipe and always for a plain
// virgl.
const std::vector<RendererRow> &renderer_rows() {
  using M = DrawingMode;
  // Hardware is at index 0 and software at index 1, which is why the rows that ask a renderer on
  // this list expect 0.
  const std::vector<EglDevice> one_node = {{mesa_drm, "/dev/dri/renderD128"}, {mesa_software, ""}};
  // The order is deliberately unlike that of the nodes. The intel node, renderD128, is at index 1,
  // so taking the first device would give the wrong answer. The path renderD129 occurs twice, once
  // from each vendor's library, so a path alone does not single out one device.
  const std::vector<EglDevice> laptop = {{nvidia_cuda, "/dev/dri/renderD129"},
                                         {mesa_drm, "/dev/dri/renderD128"},
                                         {mesa_drm, "/dev/dri/renderD129"},
                                         {mesa_software, ""}};
  // The intel node keeps the default boot display flag and the nvidia one clears it, so without an
  // override the display's adapter is renderD128.
  const std::vector<RenderNode> intel_and_nvidia = {node("i915"),
                                                    node("nvidia", "/dev/dri/renderD129", false)};
  // The lists above are copied into the table on the first call. Later calls build those locals
  // again but leave the table as it is.
  static const std::vector<RendererRow> table = {
      // Virtual machines.
      {"virtio-gpu without virgl (3D off): llvmpipe",
       {node("virtio_gpu")},
       one_node,
       {},
       llvmpipe,
       0,
       M::never,
       false},
      {"virtio-gpu with virgl",
       {node("virtio_gpu")},
       one_node,
       {},
       "virgl (Intel(R) UHD Graphics 620 (KBL GT2))",
       0,
       M::always,
       false},
      {"virgl before Mesa named the host's GPU",
       {node("virtio_gpu")},
       one_node,
       {},
       "virgl",
       0,
       M::always,
       false},
      {"virgl over a host that renders in software",
       {node("virtio_gpu")},
       one_node,
       {},
       "virgl (LLVMPIPE (LLVM 15.0.6, 256 bits))",
       0,
       M::never,
       false},
      {"VMware or VirtualBox SVGA with 3D",
       {node("vmwgfx")},
       one_node,
       {},
       "SVGA3D; build: RELEASE;  LLVM;",
       0,
       M::always,
       false},
      {"VMware or VirtualBox SVGA with 3D off: llvmpipe",
       {node("vmwgfx")},
       one_node,
       {},
       llvmpipe,
       0,
       M::never,
       false},
      {"SVGA with 3D off where GL makes no context at all",
       {node("vmwgfx")},
       one_node,
       {},
       "",
       0,
       M::never,
       false},
      // GPUs under Mesa.
      {"intel",
       {node("i915")},
       one_node,
       {},
       "Mesa Intel(R) UHD Graphics 620 (KBL GT2)",
       0,
       M::always,
       false},
      {"an intel GPU newer than this Mesa: llvmpipe",
       {node("i915")},
       one_node,
       {},
       llvmpipe,
       0,
       M::never,
       false},
      {"amd",
       {node("amdgpu")},
       one_node,
       {},
       "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)",
       0,
       M::always,
       false},
      {"nouveau", {node("nouveau")}, one_node, {}, "NV167", 0, M::always, false},
      {"softpipe asked for through Mesa's variable",
       {node("i915")},
       one_node,
       {{"GALLIUM_DRIVER", "softpipe"}},
       "softpipe",
       0,
       M::never,
       false},
      {"an old Mesa's classic rasteriser",
       {node("i915")},
       one_node,
       {},
       "Software Rasterizer",
       0,
       M::never,
       false},
      {"renderer not asked (the probe could not run): the device list decides",
       {node("virtio_gpu")},
       one_node,
       {},
       std::nullopt,
       0,
       M::always,
       false},
      // NVIDIA's own driver is hardware: nothing to ask.
      {"nvidia",
       {node("nvidia")},
       {{nvidia_cuda, "/dev/dri/renderD128"},
        {mesa_drm, "/dev/dri/renderD128"},
        {mesa_software, ""}},
       {},
       std::nullopt,
       std::nullopt,
       M::always,
       true},
      // Laptops with two GPUs: the display's adapter is asked.
      {"laptop: intel draws the display, nvidia beside it",
       intel_and_nvidia,
       laptop,
       {},
       "Mesa Intel(R) Iris(R) Xe Graphics (TGL GT2)",
       1,
       M::always,
       false},
      {"laptop: the engine told to draw on the nvidia node",
       intel_and_nvidia,
       laptop,
       {{"WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/dri/renderD129"}},
       std::nullopt,
       std::nullopt,
       M::always,
       true},
      {"laptop: amd integrated draws the display, amd discrete beside it",
       {node("amdgpu", "/dev/dri/renderD128", false), node("amdgpu", "/dev/dri/renderD129", true)},
       {{mesa_drm, "/dev/dri/renderD128"}, {mesa_drm, "/dev/dri/renderD129"}, {mesa_software, ""}},
       {},
       "AMD Radeon Graphics (renoir, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)",
       1,
       M::always,
       false},
      // Variables settle it before any renderer is asked.
      {"compositing disabled on a VM",
       {node("virtio_gpu")},
       one_node,
       {{"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}},
       std::nullopt,
       std::nullopt,
       M::never,
       false},
      {"compositing forced on a VM without 3D",
       {node("virtio_gpu")},
       one_node,
       {{"WEBKIT_FORCE_COMPOSITING_MODE", "1"}},
       llvmpipe,
       std::nullopt,
       M::always,
       false},
  };
  return table;
}

// Follows the two steps in order: first which device to ask, then the choice once its renderer is
// known.
TEST(DrawingMode, ChoosesFromTheRendererWhereTheDeviceListLeavesItOpen) {
  for (const RendererRow &row : renderer_rows()) {
    SCOPED_TRACE(row.name);
    DrawingFacts facts;
    facts.render_nodes = row.nodes;
    facts.egl_devices = row.egl;
    facts.environment = row.environment;
    // Derived from the nodes, so a row here cannot describe a loaded driver without a node; that
    // case belongs to the first table.
    facts.nvidia_driver = std::any_of(row.nodes.begin(), row.nodes.end(),
                                      [](const RenderNode &n) { return n.driver == "nvidia"; });
    // Checked before gl_renderer is filled in, because the question of whom to ask comes up while
    // the renderer is still unknown.
    EXPECT_EQ(device_to_probe(facts, false), row.probed);
    facts.gl_renderer = row.renderer;
    const DrawingChoice choice = choose_drawing_mode(facts, false);
    EXPECT_EQ(drawing_mode_name(choice.mode), std::string{drawing_mode_name(row.mode)});
    EXPECT_EQ(choice.disable_dmabuf_renderer, row.dmabuf_off);
    // Only a renderer that was asked for and has a name must appear in the reason. The row with
    // forced compositing supplies llvmpipe but expects no probe, so it is left out, and searching
    // for an empty string would succeed in any text.
    if (row.probed && row.renderer && !row.renderer->empty()) {
      EXPECT_NE(choice.reason.find(*row.renderer), std::string::npos) << choice.reason;
    }
  }
}

// Each case lacks something the probe needs or has its answer already, so starting one would be
// wasted.
TEST(DrawingMode, AsksNoRendererWhereTheCheapFactsSettleIt) {
  DrawingFacts none; // this machine: no render node, so no device list either
  EXPECT_EQ(device_to_probe(none, false), std::nullopt);
  DrawingFacts vgem;
  vgem.render_nodes = {node("vgem")};
  // The vgem node is listed with the same extensions as real hardware, so the driver name has to
  // rule it out.
  vgem.egl_devices = std::vector<EglDevice>{{mesa_drm, "/dev/dri/renderD128"}, {mesa_software, ""}};
  EXPECT_EQ(device_to_probe(vgem, false), std::nullopt);
  DrawingFacts no_list;
  // A usable GPU, but without a device list there is no index to return.
  no_list.render_nodes = {node("amdgpu")};
  EXPECT_EQ(device_to_probe(no_list, false), std::nullopt);
  DrawingFacts closed;
  // The last argument makes the node one this user cannot open; its being listed does not help.
  closed.render_nodes = {node("amdgpu", "/dev/dri/renderD128", true, false)};
  closed.egl_devices = std::vector<EglDevice>{{mesa_drm, "/dev/dri/renderD128"}};
  EXPECT_EQ(device_to_probe(closed, false), std::nullopt);
  DrawingFacts knob;
  knob.render_nodes = {node("virtio_gpu")};
  knob.egl_devices = std::vector<EglDevice>{{mesa_drm, "/dev/dri/renderD128"}};
  // The same facts are asked about twice below, and only the automation flag differs: true lets
  // the variable settle the mode, false ignores it and leaves device 0 to be asked.
  knob.environment = {{"INKVOYAGE_ACCELERATION_POLICY", "always"}};
  EXPECT_EQ(device_to_probe(knob, true), std::nullopt);
  EXPECT_EQ(device_to_probe(knob, false), std::optional<std::size_t>{0})
      << "the knob counts only in a driven run";
}

// A remembered renderer may be reused only while the facts that could alter it are unchanged. A
// key missing one of them would bring back an outdated answer.
TEST(DrawingMode, KeysTheRememberedRendererOnEveryFactButTheRenderer) {
  DrawingFacts base;
  base.render_nodes = {node("virtio_gpu")};
  base.render_nodes[0].device = "vendor=0x1af4 device=0x0010 features=0100000000000000";
  base.egl_devices = std::vector<EglDevice>{{mesa_drm, "/dev/dri/renderD128"}};
  base.gl_stack = "6.1.0-18-amd64 /lib/x86_64-linux-gnu/libEGL_mesa.so.0:256992:1700000000.0";
  const std::string key = drawing_facts_key(base);

  DrawingFacts renderer = base;
  // The key must be the same before and after the renderer is known, or an answer stored under it
  // could not be found on a later start.
  renderer.gl_renderer = llvmpipe;
  EXPECT_EQ(drawing_facts_key(renderer), key);

  // Seven copies of base, each altered in one respect below, so a failure points at the fact the
  // key leaves out. A further case needs this count raised as well.
  std::vector<DrawingFacts> changed(7, base);
  // A single digit of the features differs, with path and driver unchanged.
  changed[0].render_nodes[0].device = "vendor=0x1af4 device=0x0010 features=1100000000000000";
  changed[1].render_nodes[0].driver = "vmwgfx";
  changed[2].render_nodes.push_back(node("i915", "/dev/dri/renderD129", false));
  changed[3].gl_stack = "6.1.0-20-amd64 /lib/x86_64-linux-gnu/libEGL_mesa.so.0:256992:1700000000.0";
  // The library's path stays the same and only the numbers after it change, so the path alone is
  // not enough for a key.
  changed[4].gl_stack = "6.1.0-18-amd64 /lib/x86_64-linux-gnu/libEGL_mesa.so.0:257104:1710000000.0";
  changed[5].environment = {{"GALLIUM_DRIVER", "llvmpipe"}};
  changed[6].render_nodes[0].accessible = false;
  for (std::size_t i = 0; i < changed.size(); ++i) {
    // Each key is compared with the one from base, not with the other changed ones.
    EXPECT_NE(drawing_facts_key(changed[i]), key) << "change " << i;
  }
}

// The device list is worth fetching only if a real GPU may be present and the environment has not
// already decided.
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
  // The loaded driver is enough on its own, without any render node.
  nvidia.nvidia_driver = true;
  EXPECT_TRUE(wants_egl_devices(nvidia));
  // The same machine that wanted the list just above no longer does once compositing is disabled.
  gpu.environment = {{"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}};
  EXPECT_FALSE(wants_egl_devices(gpu));
}

} // namespace
} // namespace inkvoyage::platform
