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

// Whether GL would run on a GPU, and what says so.
bool hardware_gl(const DrawingFacts &facts, std::string &why) {
  if (facts.egl_devices && !facts.egl_devices->empty()) {
    for (const EglDevice &device : *facts.egl_devices) {
      if (has_extension(device.extensions, "EGL_MESA_device_software")) {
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

} // namespace

const std::vector<std::string> &drawing_environment_variables() {
  static const std::vector<std::string> names = {policy_knob,       disable_compositing,
                                                 force_compositing, disable_dmabuf,
                                                 render_device,     mesa_software};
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
    choice.mode = DrawingMode::always;
    choice.reason = why;
  } else {
    choice.reason = why;
  }
  choice.disable_dmabuf_renderer = choice.mode != DrawingMode::never && needs_dmabuf_off(facts);
  return choice;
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
