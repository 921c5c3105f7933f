#include "platform/drawing_mode.hpp"

#include <algorithm>
#include <sstream>

namespace inkvoyage::platform {
namespace {

constexpr const char *policy_knob = "INKVOYAGE_ACCELERATION_POLICY";
constexpr const char *disable_compositing = "WEBKIT_DISABLE_COMPOSITING_MODE";
constexpr const char *force_compositing = "WEBKIT_FORCE_COMPOSITING_MODE";
constexpr const char *disable_dmabuf = "WEBKIT_DISABLE_DMABUF_RENDERER";
constexpr const char *render_device = "WEBKIT_WEB_RENDER_DEVICE_FILE";
constexpr const char *mesa_software = "LIBGL_ALWAYS_SOFTWARE";

const std::string *variable(const DrawingFacts &facts, const char *name) {
  const auto found = facts.environment.find(name);
  return found == facts.environment.end() ? nullptr : &found->second;
}

// The engine reads its switches as "set and not 0".
bool engine_switch(const DrawingFacts &facts, const char *name) {
  const std::string *value = variable(facts, name);
  return value != nullptr && *value != "0";
}

// Mesa reads its booleans as 1, true, y or yes; anything else leaves its default.
bool mesa_switch(const DrawingFacts &facts, const char *name) {
  const std::string *value = variable(facts, name);
  if (value == nullptr) {
    return false;
  }
  std::string lower = *value;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  });
  return lower == "1" || lower == "true" || lower == "y" || lower == "yes";
}

bool has_extension(const std::string &extensions, const std::string &name) {
  std::istringstream words(extensions);
  std::string word;
  while (words >> word) {
    if (word == name) {
      return true;
    }
  }
  return false;
}

// vgem is a virtual GEM driver (buffer sharing for tests and software stacks): a render node
// with no GPU behind it.
bool gpu_node(const RenderNode &node) { return node.accessible && node.driver != "vgem"; }

const RenderNode *find_node(const DrawingFacts &facts, const std::string &path) {
  for (const RenderNode &node : facts.render_nodes) {
    if (node.path == path) {
      return &node;
    }
  }
  return nullptr;
}

// The node the engine draws with: the one named by its own variable, else the display's adapter,
// else the first one it can open.
const RenderNode *rendering_node(const DrawingFacts &facts) {
  if (const std::string *named = variable(facts, render_device)) {
    return find_node(facts, *named);
  }
  const RenderNode *first = nullptr;
  for (const RenderNode &node : facts.render_nodes) {
    if (!gpu_node(node)) {
      continue;
    }
    if (node.boot_display) {
      return &node;
    }
    if (first == nullptr) {
      first = &node;
    }
  }
  return first;
}

bool software_device(const EglDevice &device) {
  return has_extension(device.extensions, "EGL_MESA_device_software");
}

// Whether GL would run on a GPU, as far as the cheap facts tell, and what says so.
bool hardware_gl(const DrawingFacts &facts, std::string &why) {
  if (facts.egl_devices && !facts.egl_devices->empty()) {
    for (const EglDevice &device : *facts.egl_devices) {
      if (software_device(device)) {
        continue;
      }
      const RenderNode *node =
          device.render_node.empty() ? nullptr : find_node(facts, device.render_node);
      if (node != nullptr && !gpu_node(*node)) {
        continue;
      }
      why = "GL has a hardware device" +
            (device.render_node.empty() ? std::string{} : " (" + device.render_node + ")");
      return true;
    }
    why = "GL lists only its software device";
    return false;
  }
  for (const RenderNode &node : facts.render_nodes) {
    if (gpu_node(node)) {
      why = "GPU render node " + node.path + " (" + node.driver + ")";
      return true;
    }
  }
  if (facts.nvidia_driver) {
    why = "the NVIDIA driver is loaded";
    return true;
  }
  why = facts.render_nodes.empty() ? "no GPU render node" : "no GPU render node this user can open";
  return false;
}

// What the renderer of the probed device says, where it was asked: hardware or not, and why.
std::optional<bool> probed_hardware(const DrawingFacts &facts, bool automation, std::string &why) {
  const std::optional<std::size_t> probed = device_to_probe(facts, automation);
  if (!probed || !facts.gl_renderer) {
    return std::nullopt;
  }
  const std::string &node = (*facts.egl_devices)[*probed].render_node;
  const std::string &renderer = *facts.gl_renderer;
  if (renderer.empty()) {
    why = "GL made no context on " + node;
    return false;
  }
  if (software_renderer(renderer)) {
    why = "GL renders in software on " + node + ": " + renderer;
    return false;
  }
  why = "GL renders with " + renderer + " (" + node + ")";
  return true;
}

std::optional<DrawingMode> asked_mode(const DrawingFacts &facts, bool automation) {
  const std::string *asked = automation ? variable(facts, policy_knob) : nullptr;
  if (asked == nullptr) {
    return std::nullopt;
  }
  if (*asked == "never") {
    return DrawingMode::never;
  }
  if (*asked == "on-demand") {
    return DrawingMode::on_demand;
  }
  if (*asked == "always") {
    return DrawingMode::always;
  }
  return std::nullopt;
}

// WebKitGTK's DMA-BUF renderer (2.42 and later) leaves the window blank with NVIDIA's
// proprietary driver, whose GBM cannot allocate the buffers it shares between processes
// ("Failed to create GBM buffer"). WebKit once turned the renderer off for this driver itself
// (bug 262607), and programs on later versions still report the blank window and turn it off
// the same way (Tauri, Wails and wxWidgets users among them); frames then go through shared
// memory.
// Only where NVIDIA draws: on a laptop whose display runs on another GPU, the NVIDIA module
// being loaded changes nothing. A user's own setting of the variable always wins.
bool needs_dmabuf_off(const DrawingFacts &facts) {
  if (variable(facts, disable_dmabuf) != nullptr) {
    return false;
  }
  if (const RenderNode *node = rendering_node(facts)) {
    return node->driver == "nvidia";
  }
  return facts.nvidia_driver && variable(facts, render_device) == nullptr;
}

// A variable that decides the mode before anything on the machine does.
bool settled_by_variables(const DrawingFacts &facts, bool automation) {
  return asked_mode(facts, automation).has_value() || engine_switch(facts, disable_compositing) ||
         engine_switch(facts, force_compositing) || mesa_switch(facts, mesa_software);
}

} // namespace

const std::vector<std::string> &drawing_environment_variables() {
  // The last four choose the GL driver or vendor library, so the renderer found depends on them.
  static const std::vector<std::string> names = {policy_knob,
                                                 disable_compositing,
                                                 force_compositing,
                                                 disable_dmabuf,
                                                 render_device,
                                                 mesa_software,
                                                 "GALLIUM_DRIVER",
                                                 "MESA_LOADER_DRIVER_OVERRIDE",
                                                 "__EGL_VENDOR_LIBRARY_FILENAMES",
                                                 "__EGL_VENDOR_LIBRARY_DIRS"};
  return names;
}

bool wants_egl_devices(const DrawingFacts &facts) {
  if (engine_switch(facts, disable_compositing) || engine_switch(facts, force_compositing) ||
      mesa_switch(facts, mesa_software)) {
    return false;
  }
  return facts.nvidia_driver ||
         std::any_of(facts.render_nodes.begin(), facts.render_nodes.end(), gpu_node);
}

DrawingChoice choose_drawing_mode(const DrawingFacts &facts, bool automation) {
  DrawingChoice choice;
  std::string why;
  if (const auto asked = asked_mode(facts, automation)) {
    choice.mode = *asked;
    choice.reason = std::string{"asked by "} + policy_knob;
  } else if (engine_switch(facts, disable_compositing)) {
    choice.reason = std::string{"asked by "} + disable_compositing;
  } else if (engine_switch(facts, force_compositing)) {
    choice.mode = DrawingMode::always;
    choice.reason = std::string{"asked by "} + force_compositing;
  } else if (mesa_switch(facts, mesa_software)) {
    choice.reason = std::string{"GL is software: "} + mesa_software;
  } else if (hardware_gl(facts, why)) {
    // Without an answer from the renderer, the device list's word stands.
    choice.mode = probed_hardware(facts, automation, why).value_or(true) ? DrawingMode::always
                                                                         : DrawingMode::never;
    choice.reason = why;
  } else {
    choice.reason = why;
  }
  choice.disable_dmabuf_renderer = choice.mode != DrawingMode::never && needs_dmabuf_off(facts);
  return choice;
}

std::optional<std::size_t> device_to_probe(const DrawingFacts &facts, bool automation) {
  if (settled_by_variables(facts, automation) || !facts.egl_devices) {
    return std::nullopt;
  }
  // NVIDIA's own driver always renders on its GPU.
  const RenderNode *node = rendering_node(facts);
  if (node == nullptr || node->driver == "nvidia") {
    return std::nullopt;
  }
  const std::vector<EglDevice> &devices = *facts.egl_devices;
  for (std::size_t index = 0; index < devices.size(); ++index) {
    if (devices[index].render_node == node->path && !software_device(devices[index])) {
      return index;
    }
  }
  return std::nullopt;
}

bool software_renderer(const std::string &renderer) {
  std::string lower = renderer;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  });
  // Mesa's rasterisers, llvmpipe also under virgl when the VM's host renders in software.
  for (const char *name : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
    if (lower.find(name) != std::string::npos) {
      return true;
    }
  }
  return false;
}

std::string drawing_facts_key(const DrawingFacts &facts) {
  std::ostringstream key;
  for (const RenderNode &node : facts.render_nodes) {
    key << "node " << node.path << ' ' << node.driver << ' ' << node.boot_display << ' '
        << node.accessible << ' ' << node.device << '\n';
  }
  key << "nvidia " << facts.nvidia_driver << '\n';
  if (facts.egl_devices) {
    for (const EglDevice &device : *facts.egl_devices) {
      key << "egl " << device.render_node << ' ' << device.extensions << '\n';
    }
  }
  for (const auto &[name, value] : facts.environment) {
    key << "env " << name << '=' << value << '\n';
  }
  key << "gl " << facts.gl_stack << '\n';
  return key.str();
}

const char *drawing_mode_name(DrawingMode mode) {
  switch (mode) {
  case DrawingMode::never:
    return "never";
  case DrawingMode::on_demand:
    return "on-demand";
  case DrawingMode::always:
    return "always";
  }
  return "never";
}

} // namespace inkvoyage::platform
