#pragma once
// The renderer GL gives on one device, asked of the helper program inkvoyage-gl-probe: making a
// context loads the device's driver (and, for a software rasteriser, LLVM), which the app should
// neither carry for the rest of its run nor be brought down by when a driver crashes or hangs.

#include <filesystem>
#include <optional>
#include <string>

namespace inkvoyage::platform::gtk {

/** The helper installed with `program` (the app): `<bin>/../libexec/inkvoyage/inkvoyage-gl-probe`.
 */
std::filesystem::path gl_probe_helper(const std::filesystem::path &program);

/**
 * GL_RENDERER of a GLES context on `device` (a render node as the GL library names it, or
 * "software"), or empty when GL made none there (the helper failed, crashed or took more than a
 * few seconds). None when the helper could not be started.
 */
std::optional<std::string> probe_gl_renderer(const std::filesystem::path &helper,
                                             const std::string &device);

} // namespace inkvoyage::platform::gtk
