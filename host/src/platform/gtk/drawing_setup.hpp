#pragma once
// The drawing mode of this run, settled once before GTK starts (see drawing_mode.hpp).

#include <webkit2/webkit2.h>

namespace inkvoyage::platform::gtk {

/**
 * Probes the machine, chooses the mode and sets what the choice needs in the environment, while
 * no other thread can read it yet. Returns the policy for every web view of the run.
 */
WebKitHardwareAccelerationPolicy settle_drawing_mode(bool automation);

} // namespace inkvoyage::platform::gtk
