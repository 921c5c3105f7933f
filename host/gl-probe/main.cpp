// inkvoyage-gl-probe DEVICE: prints GL_RENDERER of a GLES context made on one EGL device, for the
// app's drawing-mode decision. The app runs it as a process of its own so that it never loads a
// GL driver (nor LLVM, for a software rasteriser) and no driver crash or hang can take it down.
// DEVICE is a render node as the GL library names it ("/dev/dri/renderD128"), or "software" for
// the library's software device. Exits 1 when GL makes no context there, 2 on bad usage.

#include <cstdio>
#include <string>
#include <vector>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include "platform/extension_list.hpp"

namespace {

using inkvoyage::platform::has_extension;

EGLDeviceEXT find_device(const std::string &wanted) {
  auto query_devices =
      reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
  auto query_string = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(
      eglGetProcAddress("eglQueryDeviceStringEXT"));
  EGLint count = 0;
  if (query_devices == nullptr || query_string == nullptr ||
      query_devices(0, nullptr, &count) != EGL_TRUE || count <= 0) {
    return EGL_NO_DEVICE_EXT;
  }
  std::vector<EGLDeviceEXT> devices(static_cast<std::size_t>(count));
  if (query_devices(count, devices.data(), &count) != EGL_TRUE) {
    return EGL_NO_DEVICE_EXT;
  }
  devices.resize(static_cast<std::size_t>(count));
  for (EGLDeviceEXT device : devices) {
    const char *extensions = query_string(device, EGL_EXTENSIONS);
    const bool software = has_extension(extensions, "EGL_MESA_device_software");
    if (wanted == "software") {
      if (software) {
        return device;
      }
      continue;
    }
    const char *node = has_extension(extensions, "EGL_EXT_device_drm_render_node")
                           ? query_string(device, EGL_DRM_RENDER_NODE_FILE_EXT)
                           : nullptr;
    if (!software && node != nullptr && wanted == node) {
      return device;
    }
  }
  return EGL_NO_DEVICE_EXT;
}

// A display on the device, a context without config or surface, its renderer.
std::string renderer_of(EGLDeviceEXT device) {
  auto platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (platform_display == nullptr) {
    return {};
  }
  EGLDisplay display = platform_display(EGL_PLATFORM_DEVICE_EXT, device, nullptr);
  EGLint major = 0;
  EGLint minor = 0;
  if (display == EGL_NO_DISPLAY || eglInitialize(display, &major, &minor) != EGL_TRUE ||
      eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE) {
    return {};
  }
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 2, EGL_NONE};
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  auto get_string = reinterpret_cast<PFNGLGETSTRINGPROC>(eglGetProcAddress("glGetString"));
  std::string renderer;
  if (context != EGL_NO_CONTEXT && get_string != nullptr &&
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_TRUE) {
    const GLubyte *name = get_string(GL_RENDERER);
    renderer = name != nullptr ? reinterpret_cast<const char *>(name) : "";
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  if (context != EGL_NO_CONTEXT) {
    eglDestroyContext(display, context);
  }
  eglTerminate(display);
  return renderer;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    (void)std::fputs("usage: inkvoyage-gl-probe DEVICE (a render node, or software)\n", stderr);
    return 2;
  }
  const EGLDeviceEXT device = find_device(argv[1]);
  const std::string renderer = device != EGL_NO_DEVICE_EXT ? renderer_of(device) : "";
  if (renderer.empty()) {
    return 1;
  }
  std::printf("%s\n", renderer.c_str());
  return 0;
}
