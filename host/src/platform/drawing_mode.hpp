#pragma once
// How the web view draws, chosen once per start from what the machine offers. Composited drawing
// keeps the display's pace where GL runs on a GPU and costs ~130 ms a frame where GL is a software
// rasteriser, so the choice follows the GL the engine would get. Cheap facts (variables, render
// nodes, the GL library's device list) settle most machines; where a device may or may not have
// hardware GL behind it (a virtual GPU without 3D, a card the GL library cannot drive), only the
// renderer GL gives on it can tell, and that costs a GL context: it is asked once per machine.

#include <cstddef>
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
  // What else the kernel says of the device behind the node: its bus ids and, for a virtual GPU,
  // its feature bits (virgl's 3D among them). Only compared, to notice a changed machine.
  std::string device;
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
  // The kernel's release and the GL libraries the device list loaded (file, size, time): an
  // update of either may change what GL gives. Only compared, to notice a changed machine.
  std::string gl_stack;
  // GL_RENDERER of a context on the device `device_to_probe` names, empty when GL made none
  // there; absent when it was not asked.
  std::optional<std::string> gl_renderer;
};

struct DrawingChoice {
  DrawingMode mode = DrawingMode::never;
  // Set WEBKIT_DISABLE_DMABUF_RENDERER=1 before the engine starts (see drawing_mode.cpp).
  bool disable_dmabuf_renderer = false;
  std::string reason;
};

/** The environment variables the choice reads, and those that change the renderer GL gives. */
const std::vector<std::string> &drawing_environment_variables();

/** Whether the GL library's device list could change the choice (it costs a few ms to ask). */
bool wants_egl_devices(const DrawingFacts &facts);

/**
 * The index in `facts.egl_devices` of the device whose renderer decides, where the other facts
 * leave it open: the device GL lists, not as its software one, on the render node the engine
 * draws with. None where they settle it (a variable, no GPU, NVIDIA's driver, no device list).
 */
std::optional<std::size_t> device_to_probe(const DrawingFacts &facts, bool automation);

/** Whether a GL_RENDERER names a software rasteriser (llvmpipe, softpipe, swrast). */
bool software_renderer(const std::string &renderer);

/**
 * Every fact but the renderer, as one text: a remembered renderer holds while this is unchanged.
 */
std::string drawing_facts_key(const DrawingFacts &facts);

/**
 * The drawing mode for every web view of this run. `automation` (a driven test build) lets
 * INKVOYAGE_ACCELERATION_POLICY force a mode, so both paths can be tested on one machine.
 */
DrawingChoice choose_drawing_mode(const DrawingFacts &facts, bool automation);

const char *drawing_mode_name(DrawingMode mode);

} // namespace inkvoyage::platform
