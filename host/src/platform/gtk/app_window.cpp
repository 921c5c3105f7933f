/*
 * Builds one top-level GTK window around a WebKitGTK view and ties both to their owner. Scripts
 * and the bridge go into the content manager first, the view is made from it, the window takes the
 * view in, and signals are connected before the page load is started. Page messages, reloads and
 * load failures are passed to the owner. When the window is closed, on_destroy clears the pointers
 * and tells the owner; the destructor takes the window down without that notice.
 */
#include "platform/gtk/app_window.hpp"

#include <cstdio>
#include <utility>

#include "platform/gtk/bridge_channel.hpp"
#include "platform/gtk/content_filter.hpp"

namespace inkvoyage::platform::gtk {

AppWindow::~AppWindow() {
  if (window_ != nullptr) {
    // Disconnecting first keeps on_destroy from running on a half-destroyed object and from
    // reporting a close to the owner. After an ordinary close window_ is already null, so nothing
    // is destroyed twice.
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(window_);
  }
}

// Both error returns come before the window is created, so a failed build leaves no window for the
// destructor to destroy.
Result<Unit> AppWindow::build(const WindowConfig &config) {
  const PlatformOptions &options = owner_.options();
  content_.reset(webkit_user_content_manager_new());
  add_page_scripts(content_.get(), owner_.scripts());
  if (Result<Unit> bridge = connect_bridge(
          content_.get(), options.message_handler_name,
          [owner = &owner_, label = label_](std::string origin, std::string message,
                                            MessageReply reply) {
            owner->deliver({std::move(origin), label, std::move(message)}, std::move(reply));
          });
      !bridge.ok()) {
    return bridge;
  }

  WebKitSettings *settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_hardware_acceleration_policy(settings, owner_.drawing());
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);

  // The context, content manager and automation flag can be set only while the view is
  // constructed, so they are passed here and not through setters later.
  GtkWidget *view = GTK_WIDGET(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", owner_.web_context(),
                   "user-content-manager", content_.get(), "settings", settings,
                   "is-controlled-by-automation", options.automation ? TRUE : FALSE, nullptr));
  // The view holds its own reference to the settings; this drops the one from webkit_settings_new.
  g_object_unref(settings);
  if (view == nullptr) {
    return Error{"cannot create the web view"};
  }
  view_ = WEBKIT_WEB_VIEW(view);
  drag_.watch(view);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow *window = GTK_WINDOW(window_);
  // GTK 3 cannot draw its title bar over the content, so `title_bar_style` and `title_visible`
  // leave the system frame, with its title, as it is.
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_default_size(window, config.width, config.height);
  GdkGeometry hints{};
  hints.min_width = config.min_width;
  hints.min_height = config.min_height;
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(window, config.resizable ? TRUE : FALSE);
  gtk_window_set_decorated(window, config.decorations ? TRUE : FALSE);
  gtk_widget_set_name(window_, config.label.c_str());
  // The provider is attached once. set_background_color later loads new text into the same css_,
  // and the window restyles without adding it again.
  gtk_style_context_add_provider(gtk_widget_get_style_context(window_),
                                 GTK_STYLE_PROVIDER(css_.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  if (config.icon.rgba != nullptr) {
    // The pixbuf wraps the pixels without copying them and has no function to free them, so
    // config.icon.rgba must stay valid as long as the icon is in use. Rows are packed at four
    // bytes a pixel: a 64-pixel-wide icon has 256 bytes a row.
    GObjectPtr<GdkPixbuf> icon(gdk_pixbuf_new_from_data(config.icon.rgba, GDK_COLORSPACE_RGB, TRUE,
                                                        8, config.icon.width, config.icon.height,
                                                        config.icon.width * 4, nullptr, nullptr));
    gtk_window_set_icon(window, icon.get());
  }
  lifecycle_ = std::make_unique<WebViewLifecycle>(
      view_, config.url, options.application_name,
      [owner = &owner_, label = label_] { owner->page_reloading(label); });
  gtk_container_add(GTK_CONTAINER(window_), lifecycle_->widget());
  GtkAccelGroup *accelerators = gtk_accel_group_new();
  gtk_accel_group_connect(accelerators, GDK_KEY_q, GDK_CONTROL_MASK, GTK_ACCEL_VISIBLE,
                          g_cclosure_new(G_CALLBACK(&AppWindow::on_quit), this, nullptr));
  gtk_window_add_accel_group(window, accelerators);
  // The window keeps its own reference to the group, so the shortcut lasts as long as the window
  // does.
  g_object_unref(accelerators);
  g_signal_connect(window_, "destroy", G_CALLBACK(&AppWindow::on_destroy), this);
  g_signal_connect(view_, "close", G_CALLBACK(&AppWindow::on_view_close), this);

  // The error callback holds the owner and not this window, so it does not depend on the window
  // still being there.
  load_once_filtered(view_, content_.get(), options, config.url,
                     [owner = &owner_](const std::string &error) { owner->page_failed(error); });
  gtk_widget_show_all(window_);
  gtk_window_present(window);
  return Unit{};
}

Result<Unit> AppWindow::set_background_color(Rgba color) {
  char css[160];
  (void)std::snprintf(css, sizeof css, "window { background-color: rgba(%u,%u,%u,%.4f); }",
                      unsigned{color.r}, unsigned{color.g}, unsigned{color.b}, color.a / 255.0);
  GErrorPtr error;
  GError *raw = nullptr;
  if (!gtk_css_provider_load_from_data(css_.get(), css, -1, &raw)) {
    // The smart pointer takes over the GError and frees it on return, after error_text has read
    // it.
    error.reset(raw);
    return Error{error_text(raw, "window_set_background_color failed")};
  }
  return Unit{};
}

// Without a theme the choice goes back to the owner's initial value; the current GTK setting would
// not do, since an earlier call here may have changed it.
Result<Unit> AppWindow::set_theme(std::optional<Theme> theme) {
  // GTK 3 has one theme for the whole application; the page's prefers-color-scheme follows it.
  const bool dark = theme ? *theme == Theme::dark : owner_.initially_dark();
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE,
               nullptr);
  return Unit{};
}

Result<Unit> AppWindow::set_webview_background_color(Rgba color) {
  // GDK wants channels from 0 to 1, so 51 becomes 0.2 and 255 becomes 1.
  const GdkRGBA rgba{color.r / 255.0, color.g / 255.0, color.b / 255.0, color.a / 255.0};
  webkit_web_view_set_background_color(view_, &rgba);
  return Unit{};
}

// The pointers are cleared and the lifecycle dropped before the owner is told, so whatever it does
// in window_closed() finds no stale widgets here. Nothing of this object is touched after that
// call.
void AppWindow::on_destroy(GtkWidget *, gpointer self) {
  auto *window = static_cast<AppWindow *>(self);
  window->window_ = nullptr;
  window->view_ = nullptr;
  window->lifecycle_.reset();
  window->owner_.window_closed();
}

// The desktop's Quit (Ctrl+Q) closes the window exactly as its close button does.
gboolean AppWindow::on_quit(GtkAccelGroup *, GObject *, guint, GdkModifierType, gpointer self) {
  auto *window = static_cast<AppWindow *>(self);
  if (window->window_ != nullptr) {
    gtk_window_close(GTK_WINDOW(window->window_));
  }
  // TRUE marks the key as handled, so it goes no further.
  return TRUE;
}

void AppWindow::on_view_close(WebKitWebView *, gpointer self) {
  auto *window = static_cast<AppWindow *>(self);
  if (window->window_ != nullptr) {
    // Destroys the window outright, where on_quit only requests a close that a delete-event
    // handler could refuse. on_destroy runs within this call and clears window_.
    gtk_widget_destroy(window->window_);
  }
}

} // namespace inkvoyage::platform::gtk
