/*
 * Builds the list of operation names that the dispatcher consults for commands marked
 * permission_set; a registered command of that kind whose name is missing here is refused. Test
 * builds add the benchmark command.
 */
#include "bridge/permissions.hpp"

namespace inkvoyage::bridge {

PermissionSet app_permission_set(bool test_build) {
  std::set<std::string, std::less<>> operations = {
      "window_start_dragging",
      "window_set_title_bar_style",
      "window_set_background_color",
      "window_set_theme",
      "webview_set_background_color",
      "webview_keep_place",
      "webview_take_place",
      "http_fetch",
      "http_send",
      "http_read_body",
      "http_cancel",
      "http_cancel_body",
      "opener_open_url",
      "opener_reveal_item",
  };
  if (test_build) {
    operations.emplace(bench_first_frame_command);
  }
  return PermissionSet(std::move(operations));
}

} // namespace inkvoyage::bridge
