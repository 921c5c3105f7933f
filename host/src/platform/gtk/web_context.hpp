#pragma once
// The web context every view of the run shares: persistent storage rooted in the app's folders,
// the web process's memory limits, the cache model, automation in test runs, and in test builds
// the fixture site's certificate (handed again to each network process the engine starts anew).

#include <functional>
#include <memory>

#include <webkit2/webkit2.h>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/network_process_watch.hpp"
#include "platform/platform.hpp"

namespace inkvoyage::platform::gtk {

class WebContext {
public:
  /** `automated_view` answers the view an automation session drives (test runs only). */
  static Result<std::unique_ptr<WebContext>>
  create(const PlatformOptions &options, std::function<WebKitWebView *()> automated_view);

  WebContext(const WebContext &) = delete;
  WebContext &operator=(const WebContext &) = delete;
  ~WebContext() = default;

  WebKitWebContext *get() const { return context_.get(); }

private:
  WebContext(const PlatformOptions &options, std::function<WebKitWebView *()> automated_view)
      : options_(options), automated_view_(std::move(automated_view)) {}

  void trust_test_certificate();
  static WebKitWebView *on_create_web_view(WebKitAutomationSession *, gpointer self);
  static void on_automation_started(WebKitWebContext *, WebKitAutomationSession *session,
                                    gpointer self);

  const PlatformOptions &options_;
  std::function<WebKitWebView *()> automated_view_;
  GObjectPtr<WebKitWebContext> context_;
  std::unique_ptr<NetworkProcessWatch> network_;
};

} // namespace inkvoyage::platform::gtk
