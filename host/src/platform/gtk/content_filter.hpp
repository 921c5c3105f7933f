#pragma once
// Compiles a content rule list into a filter of the web view's content manager. Loading waits for
// it: a page that loaded first could reach what the rules refuse.

#include <filesystem>
#include <functional>
#include <string>

#include <webkit2/webkit2.h>

#include "platform/platform.hpp"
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

/**
 * Loads `url` into `view` once the rules of `options` are in force in `content` (compiled into the
 * cache folder's `content-rules`); when they do not compile, loads nothing and calls `failed`.
 */
void load_once_filtered(WebKitWebView *view, WebKitUserContentManager *content,
                        const PlatformOptions &options, const std::string &url,
                        std::function<void(const std::string &)> failed);

} // namespace inkvoyage::platform::gtk
