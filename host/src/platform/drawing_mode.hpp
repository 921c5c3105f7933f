#pragma once
// How the web view draws, chosen once per start from what a cheap probe found on the machine.
// Composited drawing keeps the display's pace where GL runs on a GPU and costs ~130 ms a frame
// where GL is a software rasteriser, so the choice follows the GL the engine would get.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace inkvoyage::platform {

enum class DrawingMode {
  // Every frame painted on the web process's main thread; no GL.
  never,
  // The engine composites once a page asks for it (in WebKitGTK 2.50 that is at once).
  on_demand,
  // Composited: layers painted on worker threads, scrolled without repainting.
  always,
};

/** A DRM render node, as the kernel lists it. */
struct RenderNode {
  std::string path;   // "/dev/dri/renderD128"
  std::string driver; // the kernel driver of its device: "i915", "amdgpu", "nvidia", "vgem", …
  // The adapter the firmware set up for the display (sysfs boot_vga): the one a desktop, and
  // so the engine, draws with unless told otherwise.
  bool boot_display = false;
  // Whether this user may open it; GL falls back to software on a node it cannot open.
  bool accessible = true;
};

/** An EGL device as the GL library enumerates it (EGL_EXT_device_enumeration). */
struct EglDevice {
  std::string extensions;  // the device's EGL_EXTENSIONS
  std::string render_node; // EGL_DRM_RENDER_NODE_FILE_EXT, when the device has one
};

struct DrawingFacts {
  std::vector<RenderNode> render_nodes;
  // The NVIDIA proprietary kernel driver is loaded (/proc/driver/nvidia exists). Without its
  // nvidia-drm module it has no render node, yet its GL is hardware.
  bool nvidia_driver = false;
  // The GL library's device list; absent when it was not asked or cannot list devices.
  std::optional<std::vector<EglDevice>> egl_devices;
  // The variables of `drawing_environment_variables()` that are set, with their values.
  std::map<std::string, std::string> environment;
};

struct DrawingChoice {
  DrawingMode mode = DrawingMode::never;
  // Set WEBKIT_DISABLE_DMABUF_RENDERER=1 before the engine starts (see drawing_mode.cpp).
  bool disable_dmabuf_renderer = false;
  std::string reason;
};

/** The environment variables the choice reads. */
const std::vector<std::string> &drawing_environment_variables();

/** Whether the GL library's device list could change the choice (it costs a few ms to ask). */
bool wants_egl_devices(const DrawingFacts &facts);

/**
 * The drawing mode for every web view of this run. `automation` (a driven test build) lets
 * INKVOYAGE_ACCELERATION_POLICY force a mode, so both paths can be tested on one machine.
 */
DrawingChoice choose_drawing_mode(const DrawingFacts &facts, bool automation);

const char *drawing_mode_name(DrawingMode mode);

} // namespace inkvoyage::platform
