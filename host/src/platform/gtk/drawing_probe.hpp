#pragma once
// What the machine offers for drawing: the kernel's render nodes and, where there is one, the GL
// library's device list, found without initialising any GL; where these leave it open, the
// renderer of a GL context on the device, which costs a fifth of a second where GL is software
// and so is asked once per machine and remembered in the app's cache folder.

#include <filesystem>

#include "platform/drawing_mode.hpp"

namespace inkvoyage::platform::gtk {

/**
 * The facts `choose_drawing_mode(…, automation)` decides from, the renderer remembered in
 * `cache_directory` (none: not remembered). Call before GTK starts its threads.
 */
DrawingFacts probe_drawing_facts(bool automation, const std::filesystem::path &cache_directory);

} // namespace inkvoyage::platform::gtk
