#pragma once
// The page scripts and the bridge's message handler, put into a view's content manager. The
// handler lives only in an isolated world, which only the relay script (injected into the
// interface's own frames) reaches: no page script, and no foreign frame, can post to it.

#include <functional>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

#include "platform/platform.hpp"

namespace inkvoyage::platform::gtk {

/** Adds `scripts`, each into its world and limited to its origins' frames. */
void add_page_scripts(WebKitUserContentManager *content, const std::vector<UserScript> &scripts);

/** A message the relay passed on: the origin it stamped and the message text. */
using BridgeDelivery =
    std::function<void(std::string origin, std::string message, MessageReply reply)>;

/**
 * Registers the handler `handler_name` in the bridge world; each message is handed to `deliver`,
 * which answers it exactly once through its reply (on the main thread). A message that is not
 * {origin, message} is refused without reaching it.
 */
Result<Unit> connect_bridge(WebKitUserContentManager *content, const std::string &handler_name,
                            BridgeDelivery deliver);

} // namespace inkvoyage::platform::gtk
