#pragma once
// Compiles a content rule list into a filter of the web view's content manager. Loading waits for
// it: a page that loaded first could reach what the rules refuse.

#include <filesystem>
#include <functional>
#include <string>

#include <webkit2/webkit2.h>

#include "result.hpp"

namespace inkvoyage::platform::gtk {

/**
 * Compiles `rules` (kept in `store_directory`, or a temporary folder when it is empty), adds the
 * filter to `content`, then calls `done` on the main thread; with empty rules `done` runs at once.
 * A list that does not compile fails: nothing is added.
 */
void apply_content_rules(WebKitUserContentManager *content, const std::string &rules,
                         const std::filesystem::path &store_directory,
                         std::function<void(Result<Unit>)> done);

} // namespace inkvoyage::platform::gtk
