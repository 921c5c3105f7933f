// The system's proxy settings through GLib's default proxy resolver, the one the web view's own
// loads use: GNOME's settings under GNOME, otherwise libproxy (glib-networking), which reads the
// `*_proxy` and `no_proxy` variables among other sources.

#include <memory>

#include <gio/gio.h>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/platform.hpp"

namespace inkvoyage::platform {

namespace {

struct GStrvFree {
  void operator()(gchar **list) const { g_strfreev(list); }
};

} // namespace

ProxyLookup system_proxy_lookup() {
  return [](const std::string &url) -> Result<std::vector<std::string>> {
    // The default resolver is shared and lives for the whole process; its lookups may run on
    // any thread.
    GProxyResolver *resolver = g_proxy_resolver_get_default();
    GError *raw_error = nullptr;
    std::unique_ptr<gchar *, GStrvFree> proxies(
        g_proxy_resolver_lookup(resolver, url.c_str(), nullptr, &raw_error));
    gtk::GErrorPtr error(raw_error);
    if (!proxies) {
      return Error{"cannot find the system's proxy for " + url + ": " +
                   (error ? error->message : "no answer")};
    }
    std::vector<std::string> list;
    for (gchar **proxy = proxies.get(); *proxy != nullptr; ++proxy) {
      list.emplace_back(*proxy);
    }
    return list;
  };
}

} // namespace inkvoyage::platform
