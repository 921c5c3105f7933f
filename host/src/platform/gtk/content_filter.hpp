#pragma once
// Puts a content rule list in force as a filter of the web view's content manager, compiled once
// and stored. Loading waits for it: a page that loaded first could reach what the rules refuse.

#include <filesystem>
#include <functional>
#include <string>

#include <webkit2/webkit2.h>

#include "platform/platform.hpp"
#include "result.hpp"

namespace inkvoyage::platform::gtk {

/**
 * Loads `rules` as compiled before into `store_directory` (a temporary folder when it is empty),
 * or compiles and stores them there, adds the filter to `content`, then calls `done` on the main
 * thread; with empty rules `done` runs at once. A list that does not compile fails: nothing is
 * added.
 */
void apply_content_rules(WebKitUserContentManager *content, const std::string &rules,
                         const std::filesystem::path &store_directory,
                         std::function<void(Result<Unit>)> done);

/**
 * Loads `url` into `view` once the rules of `options` are in force in `content` (compiled into the
 * cache folder's `content-rules`); when they do not compile, loads nothing and calls `failed`.
 */
void load_once_filtered(WebKitWebView *view, WebKitUserContentManager *content,
                        const PlatformOptions &options, const std::string &url,
                        std::function<void(const std::string &)> failed);

} // namespace inkvoyage::platform::gtk
