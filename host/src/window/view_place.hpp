#pragma once
// Where the user was in the interface, kept by the host so that it outlives the web process. The
// interface tells the host its place as it moves; when the web process ends and the page is
// loaded again, the new page asks once and lands there. A normal start finds nothing.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "bridge/command.hpp"

namespace inkvoyage::window {

/** The most text one place may hold; the interface's own are a few hundred bytes. */
inline constexpr std::size_t max_place_bytes = std::size_t{16} * 1024;

class PlaceKeeper {
public:
  void keep(std::string place) { place_ = std::move(place); }
  /** The page was loaded again after its web process ended: the next take answers the place. */
  void web_process_ended() { restore_ = !place_.empty(); }
  /** The kept place, once after each end; nothing on a normal start. */
  std::optional<std::string> take();

private:
  std::string place_;
  bool restore_ = false;
};

/** `webview_keep_place` and `webview_take_place`, on `keeper` (which outlives them). */
std::vector<Command> place_commands(PlaceKeeper &keeper);

} // namespace inkvoyage::window
