/*
 * Turns the rule text into a compiled WebKit filter and holds back the page's load until that
 * filter is added. `apply_content_rules` first asks the store for a list under the rules' own
 * name; `on_loaded` adds it when found and otherwise compiles the text, which leads to `on_saved`.
 * One heap-allocated `PendingFilter` travels through these callbacks as their user data, and each
 * callback takes ownership of it on entry. Every path ends in one call of `done`.
 */
#include "platform/gtk/content_filter.hpp"

#include <memory>
#include <string_view>
#include <utility>

#include "platform/gtk/gobject_ptr.hpp"

namespace inkvoyage::platform::gtk {

namespace {

// Each list is stored under a name made from its rules, so a build with other rules never meets
// an older compiled list, and a start with the same rules loads it instead of compiling again.
constexpr std::string_view filter_prefix = "inkvoyage-content-rules-";

// The name is the prefix followed by the 64 hexadecimal digits of the rules' SHA-256, so changing
// a single byte of the rules gives another name.
std::string identifier_for(const std::string &rules) {
  GString_ptr digest(g_compute_checksum_for_data(
      G_CHECKSUM_SHA256, reinterpret_cast<const guchar *>(rules.data()), rules.size()));
  return std::string(filter_prefix) + digest.get();
}

// Keeps the store and the content manager referenced while an operation is under way, whatever the
// caller releases in the meantime.
struct PendingFilter {
  GObjectPtr<WebKitUserContentFilterStore> store;
  GObjectPtr<WebKitUserContentManager> content;
  std::string rules;
  std::string identifier;
  std::function<void(Result<Unit>)> done;
};

// Takes over the caller's reference to `filter`. `done` comes last because it may start the page's
// load, which must find the filter in place.
void add_filter(PendingFilter &pending, WebKitUserContentFilter *filter) {
  webkit_user_content_manager_add_filter(pending.content.get(), filter);
  webkit_user_content_filter_unref(filter);
  pending.done(Unit{});
}

// Lists compiled for other rules (an earlier build's) are of no further use.
void remove_other_lists(WebKitUserContentFilterStore *store, const std::string &kept) {
  // Needs its own reference to the store: the `PendingFilter` that held it is freed when
  // `on_saved` returns, before the names arrive.
  struct Sweep {
    GObjectPtr<WebKitUserContentFilterStore> store;
    std::string kept;
  };
  webkit_user_content_filter_store_fetch_identifiers(
      store, nullptr,
      [](GObject *source, GAsyncResult *result, gpointer data) {
        std::unique_ptr<Sweep> sweep(static_cast<Sweep *>(data));
        gchar **names = webkit_user_content_filter_store_fetch_identifiers_finish(
            WEBKIT_USER_CONTENT_FILTER_STORE(source), result);
        for (gchar **name = names; name != nullptr && *name != nullptr; ++name) {
          const std::string_view found(*name);
          // The prefix test spares lists stored under foreign names, and the second test spares
          // the list just saved.
          if (found.starts_with(filter_prefix) && found != sweep->kept) {
            webkit_user_content_filter_store_remove(
                sweep->store.get(), *name, nullptr,
                [](GObject *from, GAsyncResult *done, gpointer) {
                  webkit_user_content_filter_store_remove_finish(
                      WEBKIT_USER_CONTENT_FILTER_STORE(from), done, nullptr);
                },
                nullptr);
          }
        }
        g_strfreev(names);
      },
      new Sweep{GObjectPtr<WebKitUserContentFilterStore>(
                    WEBKIT_USER_CONTENT_FILTER_STORE(g_object_ref(store))),
                kept});
}

void on_saved(GObject *source, GAsyncResult *result, gpointer data) {
  std::unique_ptr<PendingFilter> pending(static_cast<PendingFilter *>(data));
  GError *raw = nullptr;
  WebKitUserContentFilter *filter = webkit_user_content_filter_store_save_finish(
      WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &raw);
  if (filter == nullptr) {
    // Owns the error until the message below has been built from its text.
    GErrorPtr error(raw);
    pending->done(Error{std::string("the content rules do not compile: ") +
                        (raw != nullptr && raw->message != nullptr ? raw->message : "unknown")});
    return;
  }
  g_debug("content rules compiled and stored as %s", pending->identifier.c_str());
  // The sweep runs only after a compile; a start that finds its list stored skips it.
  remove_other_lists(pending->store.get(), pending->identifier);
  add_filter(*pending, filter);
}

void on_loaded(GObject *source, GAsyncResult *result, gpointer data) {
  std::unique_ptr<PendingFilter> pending(static_cast<PendingFilter *>(data));
  WebKitUserContentFilter *filter = webkit_user_content_filter_store_load_finish(
      WEBKIT_USER_CONTENT_FILTER_STORE(source), result, nullptr);
  if (filter != nullptr) {
    g_debug("content rules loaded as stored: %s", pending->identifier.c_str());
    add_filter(*pending, filter);
    return;
  }
  // Not stored yet, or stored by another engine version: compiled now.
  GBytes *rules = g_bytes_new(pending->rules.data(), pending->rules.size());
  WebKitUserContentFilterStore *store = pending->store.get();
  // Store and name are taken out beforehand because argument evaluation has no fixed order:
  // reading `pending->` beside `pending.release()` could go through a pointer that is already
  // null.
  const std::string identifier = pending->identifier;
  webkit_user_content_filter_store_save(store, identifier.c_str(), rules, nullptr, &on_saved,
                                        pending.release());
  g_bytes_unref(rules);
}

} // namespace

void apply_content_rules(WebKitUserContentManager *content, const std::string &rules,
                         const std::filesystem::path &store_directory,
                         std::function<void(Result<Unit>)> done) {
  // Here `done` runs before this function returns, whereas with rules it runs later from the main
  // loop; callers must cope with both.
  if (rules.empty()) {
    done(Unit{});
    return;
  }
  const std::filesystem::path folder =
      store_directory.empty() ? std::filesystem::path(g_get_tmp_dir()) / "inkvoyage-content-rules"
                              : store_directory;
  // Owned by nobody until `on_loaded` runs and wraps it again.
  auto *pending = new PendingFilter{
      GObjectPtr<WebKitUserContentFilterStore>(
          webkit_user_content_filter_store_new(folder.c_str())),
      GObjectPtr<WebKitUserContentManager>(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(content))),
      rules, identifier_for(rules), std::move(done)};
  webkit_user_content_filter_store_load(pending->store.get(), pending->identifier.c_str(), nullptr,
                                        &on_loaded, pending);
}

void load_once_filtered(WebKitWebView *view, WebKitUserContentManager *content,
                        const PlatformOptions &options, const std::string &url,
                        std::function<void(const std::string &)> failed) {
  const std::filesystem::path store = options.cache_directory.empty()
                                          ? std::filesystem::path()
                                          : options.cache_directory / "content-rules";
  // The reference keeps the view object valid until the rules are settled, even if its window
  // closes first. It is shared because the closure must be copyable.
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
