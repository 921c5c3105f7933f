#pragma once
// The renderer GL gives on one EGL device, asked in a child process: making a context loads the
// device's driver (and, for a software rasteriser, LLVM), which the app should neither carry for
// the rest of its run nor be brought down by when a driver crashes or hangs.

#include <optional>
#include <string>

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace inkvoyage::platform::gtk {

/**
 * GL_RENDERER of a GLES context on `device`, or empty when GL made none there (the child failed,
 * crashed or took more than a few seconds). None when the question could not be asked: this
 * process already runs threads (a child of it could inherit a held lock) or no child started.
 */
std::optional<std::string> probe_gl_renderer(EGLDeviceEXT device);

} // namespace inkvoyage::platform::gtk
