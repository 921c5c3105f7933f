#pragma once
// One application window: a GTK window holding the web view (through its lifecycle, which puts
// a message in its place when the page keeps ending), the window operations the interface may
// ask for, Quit from the keyboard, and the first load once the content rules are in force.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/web_view_lifecycle.hpp"
#include "platform/gtk/window_drag.hpp"
#include "platform/platform.hpp"

namespace inkvoyage::platform::gtk {

/** What a window needs of the platform that made it. Main thread only. */
class WindowOwner {
public:
  virtual WebKitWebContext *web_context() const = 0;
  virtual WebKitHardwareAccelerationPolicy drawing() const = 0;
  virtual const PlatformOptions &options() const = 0;
  virtual const std::vector<UserScript> &scripts() const = 0;
  /** The GTK theme's preference for dark before the interface chose one. */
  virtual bool initially_dark() const = 0;
  /** A bridge message from the window's interface. */
  virtual void deliver(ScriptMessage message, MessageReply reply) = 0;
  /** The window's page is about to be loaded again after its web process ended. */
  virtual void page_reloading(const std::string &label) = 0;
  /** The window's page could not be loaded at all (its content rules did not compile). */
  virtual void page_failed(const std::string &error) = 0;
  /** The window was closed. */
  virtual void window_closed() = 0;

protected:
  ~WindowOwner() = default;
};

class AppWindow final : public Window {
public:
  AppWindow(WindowOwner &owner, std::string label) : owner_(owner), label_(std::move(label)) {}
  ~AppWindow() override;
  AppWindow(const AppWindow &) = delete;
  AppWindow &operator=(const AppWindow &) = delete;

  /** Makes the window and its web view and starts loading `config.url`. */
  Result<Unit> build(const WindowConfig &config);

  const std::string &label() const override { return label_; }
  WebKitWebView *view() const { return view_; }
  bool open() const { return window_ != nullptr; }

  Result<Unit> start_dragging() override { return drag_.begin_move(GTK_WINDOW(window_)); }
  Result<Unit> set_title_bar_style(TitleBarStyle) override {
    // GTK 3 has no title bar drawn over the content; the system frame stays as it is.
    return Unit{};
  }
  Result<Unit> set_background_color(Rgba color) override;
  Result<Unit> set_theme(std::optional<Theme> theme) override;
  Result<Unit> set_webview_background_color(Rgba color) override;

private:
  static void on_destroy(GtkWidget *, gpointer self);
  static gboolean on_quit(GtkAccelGroup *, GObject *, guint, GdkModifierType, gpointer self);
  static void on_view_close(WebKitWebView *, gpointer self);

  WindowOwner &owner_;
  std::string label_;
  GtkWidget *window_ = nullptr;
  WebKitWebView *view_ = nullptr;
  GObjectPtr<GtkCssProvider> css_{gtk_css_provider_new()};
  GObjectPtr<WebKitUserContentManager> content_;
  std::unique_ptr<WebViewLifecycle> lifecycle_;
  WindowDrag drag_;
};

} // namespace inkvoyage::platform::gtk
