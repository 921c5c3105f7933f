#pragma once
// The system opener: hands mailto, tel, http and https addresses to the system's default handler.

#include <string_view>
#include <vector>

#include "bridge/command.hpp"
#include "platform/platform.hpp"

namespace inkvoyage::opener {

// True when `address` is inside the opener scope: any mailto, tel, http or https address.
bool in_scope(std::string_view address);

/** `opener_open_url` and `opener_reveal_item`, carried out by `platform` on the main thread. */
std::vector<Command> commands(platform::Platform &platform);

/**
 * The page script injected into every frame at document start: takes over clicks on links that
 * ask for a new frame (or with Control/Shift) and opens them with the system's handler.
 */
std::string_view page_script();

} // namespace inkvoyage::opener
