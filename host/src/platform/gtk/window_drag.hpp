#pragma once
// Moving the window from the pointer press that began it. The interface asks for the move over
// the bridge, after the press has gone through the web view, so the press is kept until its
// release and the move starts from it: its device, button, position and time. On Wayland the
// compositor honours a move only for a press still held (GTK sends that seat's latest press
// serial); on X11 the window keeps under the pointer the spot that was pressed.

#include <memory>

#include <gtk/gtk.h>

#include "result.hpp"

namespace inkvoyage::platform::gtk {

class WindowDrag {
public:
  WindowDrag() = default;
  WindowDrag(const WindowDrag &) = delete;
  WindowDrag &operator=(const WindowDrag &) = delete;

  /** Keeps the primary-button presses `view` receives while they are held. */
  void watch(GtkWidget *view);

  /**
   * Starts moving `window` from the press held now; fails, moving nothing, when there is none
   * (a move begun without a button held would leave the window following the pointer).
   */
  Result<Unit> begin_move(GtkWindow *window);

private:
  struct EventFree {
    void operator()(GdkEvent *event) const { gdk_event_free(event); }
  };

  static gboolean on_press(GtkWidget *, GdkEventButton *event, gpointer self);
  static gboolean on_release(GtkWidget *, GdkEventButton *event, gpointer self);
  static gboolean on_grab_broken(GtkWidget *, GdkEvent *, gpointer self);

  GtkWidget *view_ = nullptr;
  std::unique_ptr<GdkEvent, EventFree> press_;
};

} // namespace inkvoyage::platform::gtk
