#include "platform/gtk/drawing_setup.hpp"

#include <glib.h>

#include "platform/drawing_mode.hpp"
#include "platform/gtk/drawing_probe.hpp"

namespace inkvoyage::platform::gtk {

WebKitHardwareAccelerationPolicy settle_drawing_mode(bool automation,
                                                     const std::filesystem::path &cache_directory) {
  const gint64 start = g_get_monotonic_time();
  const DrawingChoice choice =
      choose_drawing_mode(probe_drawing_facts(automation, cache_directory), automation);
  const double probe_ms = static_cast<double>(g_get_monotonic_time() - start) / 1000.0;
  if (choice.disable_dmabuf_renderer) {
    // The engine reads it when the first web view starts its web process, which inherits it.
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  }
  // A driven run says what it chose, so journeys and benchmarks can tell; a user sees it with
  // G_MESSAGES_DEBUG=all.
  if (automation) {
    g_printerr("inkvoyage: drawing mode %s (%s%s), probe %.2f ms\n", drawing_mode_name(choice.mode),
               choice.reason.c_str(),
               choice.disable_dmabuf_renderer ? "; DMA-BUF renderer off" : "", probe_ms);
  } else {
    g_debug("drawing mode %s (%s%s), probe %.2f ms", drawing_mode_name(choice.mode),
            choice.reason.c_str(), choice.disable_dmabuf_renderer ? "; DMA-BUF renderer off" : "",
            probe_ms);
  }
  switch (choice.mode) {
  case DrawingMode::always:
    return WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
  case DrawingMode::on_demand:
    return WEBKIT_HARDWARE_ACCELERATION_POLICY_ON_DEMAND;
  case DrawingMode::never:
    break;
  }
  return WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
}

} // namespace inkvoyage::platform::gtk
