/*
 * Keeps one web view and a fallback message as two children of a GtkStack and switches between
 * them as the web process ends. Each termination asks the reload gate: a yes runs the host's hook
 * and loads the stored address into the same view, a no brings up the message. Its button clears
 * the gate, shows the page and takes the same reload path. Both signal handlers carry a raw
 * pointer to this object, so the destructor disconnects them before dropping its references.
 */
#include "platform/gtk/web_view_lifecycle.hpp"

#include <cstdio>
#include <utility>

namespace inkvoyage::platform::gtk {

namespace {

constexpr const char *page_child = "page";
constexpr const char *stopped_child = "stopped";

const char *reason_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
  case WEBKIT_WEB_PROCESS_CRASHED:
    return "crashed";
  case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
    return "went past its memory limit";
  case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
    return "was ended";
  }
  return "ended";
}

// Returns the box with a floating reference, which the stack takes over when it is added; the
// button comes back through `button` so the caller can connect its click.
GtkWidget *stopped_message(const std::string &application_name, GtkWidget **button) {
  GtkWidget *box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(box, GTK_ALIGN_CENTER);
  gtk_widget_set_size_request(box, 360, -1);

  GtkWidget *heading = gtk_label_new(nullptr);
  gchar *markup = g_markup_printf_escaped("<span size='large' weight='bold'>%s</span>",
                                          "The page stopped working");
  gtk_label_set_markup(GTK_LABEL(heading), markup);
  g_free(markup);
  gtk_container_add(GTK_CONTAINER(box), heading);

  // A label made with gtk_label_new takes plain text, so a name with & or < needs no escaping
  // here.
  const std::string text = "It ended several times in a row, so " + application_name +
                           " did not load it again. Your favourites, reading list and settings "
                           "are kept.";
  GtkWidget *body = gtk_label_new(text.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(body), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(body), 48);
  gtk_label_set_justify(GTK_LABEL(body), GTK_JUSTIFY_CENTER);
  gtk_container_add(GTK_CONTAINER(box), body);

  *button = gtk_button_new_with_label("Try again");
  gtk_widget_set_halign(*button, GTK_ALIGN_CENTER);
  // Without this flag the button could not become the window's default when the message appears.
  gtk_widget_set_can_default(*button, TRUE);
  gtk_container_add(GTK_CONTAINER(box), *button);
  return box;
}

} // namespace

WebViewLifecycle::WebViewLifecycle(WebKitWebView *view, std::string url,
                                   const std::string &application_name,
                                   std::function<void()> reloading)
    : view_(WEBKIT_WEB_VIEW(g_object_ref(view))), url_(std::move(url)),
      reloading_(std::move(reloading)) {
  stack_ = gtk_stack_new();
  // Turns the floating reference into one owned here, so the stack outlives its removal from a
  // container until the destructor's unref.
  g_object_ref_sink(stack_);
  gtk_stack_add_named(GTK_STACK(stack_), GTK_WIDGET(view_), page_child);
  gtk_stack_add_named(GTK_STACK(stack_), stopped_message(application_name, &button_),
                      stopped_child);
  gtk_stack_set_visible_child_name(GTK_STACK(stack_), page_child);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(&WebViewLifecycle::on_terminated),
                   this);
  g_signal_connect(button_, "clicked", G_CALLBACK(&WebViewLifecycle::on_try_again), this);
}

WebViewLifecycle::~WebViewLifecycle() {
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(button_, this);
  g_object_unref(stack_);
  g_object_unref(view_);
}

void WebViewLifecycle::on_terminated(WebKitWebView *, WebKitWebProcessTerminationReason reason,
                                     gpointer self) {
  auto *lifecycle = static_cast<WebViewLifecycle *>(self);
  // Asking also records the end, so this must run exactly once per termination.
  const bool again = lifecycle->gate_.may_reload(ReloadGate::Clock::now());
  (void)std::fprintf(stderr, "the web process %s; %s\n", reason_text(reason),
                     again ? "loading the page again"
                           : "it keeps ending, so the page waits for the user");
  if (!again) {
    // GtkStack switches only to a child that is itself visible, so the message is shown first.
    gtk_widget_show_all(lifecycle->stack_);
    gtk_stack_set_visible_child_name(GTK_STACK(lifecycle->stack_), stopped_child);
    gtk_widget_grab_default(lifecycle->button_);
    gtk_widget_grab_focus(lifecycle->button_);
    return;
  }
  lifecycle->reload();
}

void WebViewLifecycle::on_try_again(GtkButton *, gpointer self) {
  auto *lifecycle = static_cast<WebViewLifecycle *>(self);
  // Ends at 0, 10 and 20 seconds bring up the message; without the reset, another at 30 would be
  // refused too instead of counting as the first.
  lifecycle->gate_.reset();
  gtk_stack_set_visible_child_name(GTK_STACK(lifecycle->stack_), page_child);
  gtk_widget_grab_focus(GTK_WIDGET(lifecycle->view_));
  lifecycle->reload();
}

// Loads the address given at construction, not the one the view last showed.
void WebViewLifecycle::reload() {
  if (reloading_) {
    reloading_();
  }
  // Loading into the same view starts a new web process; the view's scripts, bridge handler and
  // content rules belong to it, not to the process, and stay.
  webkit_web_view_load_uri(view_, url_.c_str());
}

} // namespace inkvoyage::platform::gtk
