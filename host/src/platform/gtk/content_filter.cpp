#include "platform/gtk/content_filter.hpp"

#include <memory>
#include <utility>

#include "platform/gtk/gobject_ptr.hpp"

namespace inkvoyage::platform::gtk {

namespace {

constexpr const char *filter_identifier = "inkvoyage-content-rules";

struct PendingFilter {
  GObjectPtr<WebKitUserContentManager> content;
  std::function<void(Result<Unit>)> done;
};

void on_saved(GObject *source, GAsyncResult *result, gpointer data) {
  std::unique_ptr<PendingFilter> pending(static_cast<PendingFilter *>(data));
  GError *raw = nullptr;
  WebKitUserContentFilter *filter = webkit_user_content_filter_store_save_finish(
      WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &raw);
  if (filter == nullptr) {
    GErrorPtr error(raw);
    pending->done(Error{std::string("the content rules do not compile: ") +
                        (raw != nullptr && raw->message != nullptr ? raw->message : "unknown")});
    return;
  }
  webkit_user_content_manager_add_filter(pending->content.get(), filter);
  webkit_user_content_filter_unref(filter);
  pending->done(Unit{});
}

} // namespace

void apply_content_rules(WebKitUserContentManager *content, const std::string &rules,
                         const std::filesystem::path &store_directory,
                         std::function<void(Result<Unit>)> done) {
  if (rules.empty()) {
    done(Unit{});
    return;
  }
  const std::filesystem::path folder =
      store_directory.empty() ? std::filesystem::path(g_get_tmp_dir()) / "inkvoyage-content-rules"
                              : store_directory;
  GObjectPtr<WebKitUserContentFilterStore> store(
      webkit_user_content_filter_store_new(folder.c_str()));
  GBytes *source = g_bytes_new(rules.data(), rules.size());
  // Compiled on every start, so a build with other rules never meets an older compiled list.
  webkit_user_content_filter_store_save(
      store.get(), filter_identifier, source, nullptr, &on_saved,
      new PendingFilter{
          GObjectPtr<WebKitUserContentManager>(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(content))),
          std::move(done)});
  g_bytes_unref(source);
}

void load_once_filtered(WebKitWebView *view, WebKitUserContentManager *content,
                        const PlatformOptions &options, const std::string &url,
                        std::function<void(const std::string &)> failed) {
  const std::filesystem::path store = options.cache_directory.empty()
                                          ? std::filesystem::path()
                                          : options.cache_directory / "content-rules";
  auto held = std::shared_ptr<WebKitWebView>(WEBKIT_WEB_VIEW(g_object_ref(view)), GObjectUnref());
  apply_content_rules(content, options.content_rules, store,
                      [held, url, failed = std::move(failed)](const Result<Unit> &applied) {
                        if (!applied.ok()) {
                          failed(applied.error());
                          return;
                        }
                        webkit_web_view_load_uri(held.get(), url.c_str());
                      });
}

} // namespace inkvoyage::platform::gtk
