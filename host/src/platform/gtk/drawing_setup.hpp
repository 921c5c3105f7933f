#pragma once
// The drawing mode of this run, settled once before GTK starts (see drawing_mode.hpp).

#include <filesystem>

#include <webkit2/webkit2.h>

namespace inkvoyage::platform::gtk {

/**
 * Probes the machine (a GL renderer found there is remembered in `cache_directory`), chooses the
 * mode and sets what the choice needs in the environment, while no other thread can read it yet.
 * Returns the policy for every web view of the run.
 */
WebKitHardwareAccelerationPolicy settle_drawing_mode(bool automation,
                                                     const std::filesystem::path &cache_directory);

} // namespace inkvoyage::platform::gtk
