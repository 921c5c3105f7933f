#pragma once
// A window's page through the end of its web process. The engine leaves a dead view when that
// process ends (a crash, the system's memory killer, the engine's own memory limit): the last
// frame stays and nothing answers. The page is loaded again in the same view at once, unless it
// keeps ending; then the window shows a plain message with a button that tries again.

#include <functional>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/reload_gate.hpp"

namespace inkvoyage::platform::gtk {

class WebViewLifecycle {
public:
  /**
   * `reloading` runs just before the page is loaded again after an end (by itself or when the
   * user tries again), so the host can prepare what the new page will ask for.
   */
  WebViewLifecycle(WebKitWebView *view, std::string url, const std::string &application_name,
                   std::function<void()> reloading);
  ~WebViewLifecycle();
  WebViewLifecycle(const WebViewLifecycle &) = delete;
  WebViewLifecycle &operator=(const WebViewLifecycle &) = delete;

  /** What goes into the window: the view, and the message in its place when it is shown. */
  GtkWidget *widget() const { return stack_; }

private:
  static void on_terminated(WebKitWebView *, WebKitWebProcessTerminationReason reason,
                            gpointer self);
  static void on_try_again(GtkButton *, gpointer self);
  void reload();

  WebKitWebView *view_;
  std::string url_;
  std::function<void()> reloading_;
  ReloadGate gate_;
  GtkWidget *stack_ = nullptr;
  GtkWidget *button_ = nullptr;
};

} // namespace inkvoyage::platform::gtk
