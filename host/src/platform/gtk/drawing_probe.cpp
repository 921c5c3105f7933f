/*
 * Gathers what is known about drawing on this machine, cheapest facts first. Environment, kernel
 * render nodes and the NVIDIA driver's presence are always read; they decide whether the GL
 * library is asked for its devices, and all of that decides whether a helper process has to name
 * the renderer. The facts collected so far also form the key under which a renderer is remembered,
 * so they must be complete before that step.
 */
#include "platform/gtk/drawing_probe.hpp"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <glib.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "platform/extension_list.hpp"
#include "platform/gtk/gl_renderer_probe.hpp"
#include "platform/renderer_cache.hpp"

namespace inkvoyage::platform::gtk {
namespace {

namespace fs = std::filesystem;

// Fills in what sysfs tells about one node: `/dev/dri/renderD128` is looked up under
// `/sys/class/drm/renderD128/device`. A file or link that cannot be read leaves its field as it
// was.
RenderNode describe_node(const fs::path &path) {
  RenderNode node;
  node.path = path.string();
  const fs::path device = fs::path("/sys/class/drm") / path.filename() / "device";
  std::error_code error;
  // The link ends in the kernel driver's name: a target of `../../bus/pci/drivers/i915` gives
  // `i915`.
  const fs::path driver = fs::read_symlink(device / "driver", error);
  if (!error) {
    node.driver = driver.filename().string();
  }
  std::ifstream boot(device / "boot_vga");
  char flag = '0';
  node.boot_display = boot.get(flag) && flag == '1';
  node.accessible = access(node.path.c_str(), R_OK | W_OK) == 0;
  // Joins the first line of each readable file, for instance `vendor=0x1234 device=0x5678`; a
  // missing file leaves no gap.
  for (const char *detail : {"vendor", "device", "features"}) {
    std::ifstream file(device / detail);
    std::string value;
    if (std::getline(file, value)) {
      node.device += std::string(node.device.empty() ? "" : " ") + detail + "=" + value;
    }
  }
  return node;
}

std::vector<RenderNode> render_nodes() {
  std::vector<RenderNode> nodes;
  std::error_code error;
  // With an error code instead of an exception, a machine without `/dev/dri` simply yields an
  // empty list.
  for (const fs::directory_entry &entry : fs::directory_iterator("/dev/dri", error)) {
    // A prefix test: `renderD128` passes, `card0` does not.
    if (entry.path().filename().string().rfind("renderD", 0) == 0) {
      nodes.push_back(describe_node(entry.path()));
    }
  }
  return nodes;
}

// The device list needs no display and no context: the libraries load, nothing initialises.
std::optional<std::vector<EglDevice>> egl_devices() {
  const char *client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!has_extension(client, "EGL_EXT_device_enumeration") &&
      !has_extension(client, "EGL_EXT_device_base")) {
    return std::nullopt;
  }
  auto query_devices =
      reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
  auto query_string = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(
      eglGetProcAddress("eglQueryDeviceStringEXT"));
  // EGL is asked twice, first for the number of devices and then for the devices. None at all is
  // reported like a list that cannot be asked for.
  EGLint count = 0;
  if (query_devices == nullptr || query_string == nullptr ||
      query_devices(0, nullptr, &count) != EGL_TRUE || count <= 0) {
    return std::nullopt;
  }
  std::vector<EGLDeviceEXT> handles(static_cast<std::size_t>(count));
  if (query_devices(count, handles.data(), &count) != EGL_TRUE) {
    return std::nullopt;
  }
  // The second call writes the number it really filled in, so handles beyond it are dropped.
  handles.resize(static_cast<std::size_t>(count));
  std::vector<EglDevice> devices;
  for (EGLDeviceEXT handle : handles) {
    EglDevice device;
    const char *extensions = query_string(handle, EGL_EXTENSIONS);
    device.extensions = extensions != nullptr ? extensions : "";
    // The node's path may be asked for only where the device names this extension; elsewhere
    // `render_node` stays empty.
    if (has_extension(extensions, "EGL_EXT_device_drm_render_node")) {
      const char *node = query_string(handle, EGL_DRM_RENDER_NODE_FILE_EXT);
      device.render_node = node != nullptr ? node : "";
    }
    devices.push_back(std::move(device));
  }
  return devices;
}

// The kernel's release and each EGL library loaded now (glvnd's and its vendors'), by file, size
// and modification time: what an update of the kernel or the GL stack changes.
std::string gl_stack() {
  std::string stack;
  utsname kernel{};
  if (uname(&kernel) == 0) {
    stack = kernel.release;
  }
  std::vector<std::string> libraries;
  // Walks the objects loaded in this process; returning 0 continues the walk. A library yields a
  // piece such as ` /lib/libEGL.so.1:900:17.5`, that is path, size, seconds and nanoseconds.
  dl_iterate_phdr(
      [](dl_phdr_info *info, std::size_t, void *found) {
        const std::string path = info->dlpi_name != nullptr ? info->dlpi_name : "";
        if (fs::path(path).filename().string().rfind("libEGL", 0) == 0) {
          static_cast<std::vector<std::string> *>(found)->push_back(path);
        }
        return 0;
      },
      &libraries);
  for (const std::string &library : libraries) {
    struct stat file {};
    if (stat(library.c_str(), &file) == 0) {
      stack += " " + library + ":" + std::to_string(file.st_size) + ":" +
               std::to_string(file.st_mtim.tv_sec) + "." + std::to_string(file.st_mtim.tv_nsec);
    }
  }
  return stack;
}

} // namespace

DrawingFacts probe_drawing_facts(bool automation, const std::filesystem::path &cache_directory) {
  DrawingFacts facts;
  for (const std::string &name : drawing_environment_variables()) {
    // A variable set to an empty text is recorded too; an unset one is left out.
    if (const char *value = g_getenv(name.c_str())) {
      facts.environment.emplace(name, value);
    }
  }
  facts.render_nodes = render_nodes();
  facts.nvidia_driver = access("/proc/driver/nvidia/version", F_OK) == 0;
  // Where there is no GPU node the list could only confirm that, at a few ms of every start.
  if (wants_egl_devices(facts)) {
    // This comes before `gl_stack`, which sees only libraries already loaded, and asking for the
    // devices is what loads the vendors' ones.
    facts.egl_devices = egl_devices();
    facts.gl_stack = gl_stack();
  }
  // The renderer costs a context (100-400 ms with a software rasteriser) in a helper process:
  // asked once per machine.
  if (const std::optional<std::size_t> device = device_to_probe(facts, automation)) {
    const RememberedRenderer found = remembered_renderer(
        cache_directory.empty() ? fs::path{} : cache_directory / "gl-renderer.json",
        drawing_facts_key(facts), [&] {
          // The helper is located from the running executable. If that link cannot be read, the
          // empty path makes `probe_gl_renderer` return none without starting anything.
          std::error_code unknown;
          const fs::path program = fs::read_symlink("/proc/self/exe", unknown);
          // `device` is an index into `egl_devices`, so it may be set only when that list exists.
          return probe_gl_renderer(unknown ? fs::path{} : gl_probe_helper(program),
                                   (*facts.egl_devices)[*device].render_node);
        });
    facts.gl_renderer = found.renderer;
    g_debug("GL renderer \"%s\" %s", found.renderer.value_or("(not asked)").c_str(),
            found.remembered ? "remembered" : "probed");
  }
  return facts;
}

} // namespace inkvoyage::platform::gtk
