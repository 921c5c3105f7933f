/*
 * Keeps the interface's last reported place and gives it back after a reload. Each kept place
 * overwrites the one before, and the take command answers it only if the end of a web process has
 * armed the keeper since the last take.
 */
#include "window/view_place.hpp"

namespace inkvoyage::window {

std::optional<std::string> PlaceKeeper::take() {
  if (!restore_) {
    return std::nullopt;
  }
  // Cleared before answering, so a second take finds nothing until the web process ends again.
  restore_ = false;
  return place_;
}

std::vector<Command> place_commands(PlaceKeeper &keeper) {
  using nlohmann::json;
  // NOLINTBEGIN(clang-analyzer-cplusplus.NewDeleteLeaks): the analyzer loses track of the
  // handlers copied out of the initializer list.
  return {
      {"webview_keep_place",
       Permission::permission_set,
       [&keeper](const json &args, const Reply &reply) {
         const auto &place = args.at("place").get_ref<const std::string &>();
         // Counts bytes: 16384 pass, while 16385 are refused and the earlier place stays.
         if (place.size() > max_place_bytes) {
           reply(Error{"invalid argument `place` for command webview_keep_place: longer than " +
                       std::to_string(max_place_bytes) + " bytes"});
           return;
         }
         keeper.keep(place);
         reply(json(nullptr));
       },
       {{"place", ArgumentType::text}}},
      {"webview_take_place", Permission::permission_set,
       [&keeper](const json &, const Reply &reply) {
         const std::optional<std::string> place = keeper.take();
         reply(place ? json(*place) : json(nullptr));
       }},
  };
  // NOLINTEND(clang-analyzer-cplusplus.NewDeleteLeaks)
}

} // namespace inkvoyage::window
