#include "platform/gtk/window_drag.hpp"

#include <utility>

namespace inkvoyage::platform::gtk {

namespace {
constexpr guint primary_button = 1;
} // namespace

void WindowDrag::watch(GtkWidget *view) {
  view_ = view;
  gtk_widget_add_events(view, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
  g_signal_connect(view, "button-press-event", G_CALLBACK(&WindowDrag::on_press), this);
  g_signal_connect(view, "button-release-event", G_CALLBACK(&WindowDrag::on_release), this);
  g_signal_connect(view, "grab-broken-event", G_CALLBACK(&WindowDrag::on_grab_broken), this);
}

Result<Unit> WindowDrag::begin_move(GtkWindow *window) {
  GdkWindow *surface = gtk_widget_get_window(GTK_WIDGET(window));
  if (!press_ || surface == nullptr) {
    return Error{"window_start_dragging: no pointer press to move the window from"};
  }
  const GdkEventButton &press = press_->button;
  gdk_window_begin_move_drag_for_device(
      surface, gdk_event_get_device(press_.get()), static_cast<gint>(press.button),
      static_cast<gint>(press.x_root), static_cast<gint>(press.y_root), press.time);
  // The window system takes the pointer over, and the release goes to it. Told of none, the view
  // would take the next press for a second button of a chord, and the page would see no
  // pointerdown (no further move from it): it gets the release now, where it was pressed.
  const std::unique_ptr<GdkEvent, EventFree> release = std::move(press_);
  release->button.type = GDK_BUTTON_RELEASE;
  release->button.state = static_cast<GdkModifierType>(release->button.state | GDK_BUTTON1_MASK);
  gtk_widget_event(view_, release.get());
  return Unit{};
}

// Each returns FALSE, so the web view still gets every event.
gboolean WindowDrag::on_press(GtkWidget *, GdkEventButton *event, gpointer self) {
  if (event->type == GDK_BUTTON_PRESS && event->button == primary_button) {
    static_cast<WindowDrag *>(self)->press_.reset(
        gdk_event_copy(reinterpret_cast<GdkEvent *>(event)));
  }
  return FALSE;
}

gboolean WindowDrag::on_release(GtkWidget *, GdkEventButton *event, gpointer self) {
  if (event->button == primary_button) {
    static_cast<WindowDrag *>(self)->press_.reset();
  }
  return FALSE;
}

gboolean WindowDrag::on_grab_broken(GtkWidget *, GdkEvent *, gpointer self) {
  static_cast<WindowDrag *>(self)->press_.reset();
  return FALSE;
}

} // namespace inkvoyage::platform::gtk
