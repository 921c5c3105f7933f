#pragma once

#include "platform/platform.hpp"

namespace inkvoyage::app {

/** The 32x32 RGBA window icon, decoded from icons/32x32.png when the program is built. */
platform::Icon window_icon();

} // namespace inkvoyage::app
