#pragma once
// What the machine offers for drawing, found without initialising any GL: the kernel's render
// nodes and, where there is one, the GL library's device list. Initialising an EGL display or a
// context would answer too, but costs a fifth of a second of start-up where GL is software.

#include "platform/drawing_mode.hpp"

namespace inkvoyage::platform::gtk {

/** The facts `choose_drawing_mode` decides from; call before GTK starts its threads. */
DrawingFacts probe_drawing_facts();

} // namespace inkvoyage::platform::gtk
