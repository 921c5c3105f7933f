// The WebKitGTK 4.1 backend: the only code that talks to GTK, GLib and WebKit.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/gtk/content_filter.hpp"
#include "platform/gtk/drawing_setup.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/network_process_watch.hpp"
#include "platform/gtk/web_view_lifecycle.hpp"
#include "platform/platform.hpp"

namespace inkvoyage::platform {

namespace gtk {
namespace {

// World shared by the bridge scripts and the message handler in `build`. Both must name the same
// one, or the scripts find no handler to post to.
constexpr const char *bridge_world = "inkvoyage-bridge";

std::string error_text(const GError *error, const char *fallback) {
  return error != nullptr && error->message != nullptr ? error->message : fallback;
}

// Maps 0 to 255 onto GDK's 0 to 1: 255 becomes 1.0 and 51 becomes 0.2. The divisor is a double,
// since integer division would turn everything below 255 into 0.
GdkRGBA to_gdk(Rgba color) {
  return {color.r / 255.0, color.g / 255.0, color.b / 255.0, color.a / 255.0};
}

class GtkPlatform;

// One window and its web view. GTK may destroy the widgets long before this object goes:
// `on_destroy` then clears the pointers and the object stays behind as a closed window. Signal
// handlers hold its bare address, so it must not be copied or moved.
class GtkAppWindow final : public Window {
public:
  GtkAppWindow(GtkPlatform &owner, std::string label) : owner_(owner), label_(std::move(label)) {}
  // Handlers are disconnected first; otherwise destroying the widget would call `on_destroy`,
  // which reports back to a platform that may itself be on its way out.
  ~GtkAppWindow() override {
    if (window_ != nullptr) {
      g_signal_handlers_disconnect_by_data(window_, this);
      gtk_widget_destroy(window_);
    }
  }
  GtkAppWindow(const GtkAppWindow &) = delete;
  GtkAppWindow &operator=(const GtkAppWindow &) = delete;

  Result<Unit> build(const WindowConfig &config, WebKitWebContext *context,
                     const std::vector<UserScript> &scripts, const std::string &handler_name,
                     bool automation);

  const std::string &label() const override { return label_; }
  WebKitWebView *view() const { return view_; }
  // False before `build` has made the window and again after it was destroyed.
  bool open() const { return window_ != nullptr; }
  GtkPlatform *platform() const { return &owner_; }

  Result<Unit> start_dragging() override {
    GdkDisplay *display = gtk_widget_get_display(window_);
    GdkSeat *seat = display != nullptr ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice *pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer == nullptr) {
      return Error{"window_start_dragging: no pointer"};
    }
    // GDK reports the pointer in root window coordinates, which are the ones the drag expects.
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    // Button 1 is the primary one. The window manager carries out the move from here, so success
    // means that it was asked, not that the window has moved.
    gtk_window_begin_move_drag(GTK_WINDOW(window_), 1, x, y, gtk_get_current_event_time());
    return Unit{};
  }

  Result<Unit> set_title_bar_style(TitleBarStyle) override {
    // GTK 3 has no title bar drawn over the content; the system frame stays as it is.
    return Unit{};
  }

  Result<Unit> set_background_color(Rgba color) override {
    // Room to spare: the longest text, with three components of 255, has about 54 characters.
    char css[160];
    (void)std::snprintf(css, sizeof css, "window { background-color: rgba(%u,%u,%u,%.4f); }",
                        unsigned{color.r}, unsigned{color.g}, unsigned{color.b}, color.a / 255.0);
    GErrorPtr error;
    GError *raw = nullptr;
    // Loading replaces what the provider held before, so repeated calls do not pile up rules.
    // `build` attached the provider to the window once, and the new colour shows without attaching
    // it again.
    if (!gtk_css_provider_load_from_data(css_.get(), css, -1, &raw)) {
      error.reset(raw);
      return Error{error_text(raw, "window_set_background_color failed")};
    }
    return Unit{};
  }

  Result<Unit> set_theme(std::optional<Theme> theme) override;

  Result<Unit> set_webview_background_color(Rgba color) override {
    const GdkRGBA rgba = to_gdk(color);
    webkit_web_view_set_background_color(view_, &rgba);
    return Unit{};
  }

private:
  static void on_destroy(GtkWidget *, gpointer self);
  // The desktop's Quit (Ctrl+Q) closes the window exactly as its close button does.
  static gboolean on_quit(GtkAccelGroup *, GObject *, guint, GdkModifierType, gpointer self) {
    auto *window = static_cast<GtkAppWindow *>(self);
    if (window->window_ != nullptr) {
      gtk_window_close(GTK_WINDOW(window->window_));
    }
    // TRUE marks the key as handled, so it goes no further.
    return TRUE;
  }
  // Runs when the page closes itself. The widget is destroyed directly, without the delete request
  // that `gtk_window_close` sends, and `on_destroy` does the rest.
  static void on_view_close(WebKitWebView *, gpointer self) {
    auto *window = static_cast<GtkAppWindow *>(self);
    if (window->window_ != nullptr) {
      gtk_widget_destroy(window->window_);
    }
  }

  GtkPlatform &owner_;
  std::string label_;
  // Not an owning pointer: GTK keeps top-level windows until they are destroyed, and `on_destroy`
  // sets this to null at that moment.
  GtkWidget *window_ = nullptr;
  // Borrowed from the widget tree inside the window, and null whenever the window is gone.
  WebKitWebView *view_ = nullptr;
  // Created with the object and empty until a background colour is set.
  GObjectPtr<GtkCssProvider> css_{gtk_css_provider_new()};
  GObjectPtr<WebKitUserContentManager> content_;
  std::unique_ptr<WebViewLifecycle> lifecycle_;
};

gboolean on_script_message(WebKitUserContentManager *, JSCValue *value,
                           WebKitScriptMessageReply *reply, gpointer self);

// Two owned references that let the answer to a bridge message come after the signal handler has
// returned. Released by the deleter given in `on_script_message`.
struct PendingScriptReply {
  WebKitScriptMessageReply *reply;
  JSCContext *context;
};

// The platform as the rest of the program sees it: the web context, the handlers and scripts
// registered by the caller, the windows, and the GTK main loop. `initialise` must succeed before
// anything that needs the context, and scripts must be added before the window that is to carry
// them. Callbacks from GLib get a bare pointer to this object, so it has to outlive them and stay
// at one address.
class GtkPlatform final : public Platform {
public:
  // The constructing thread is taken to be the main one, against which `on_main_thread` compares.
  GtkPlatform(const PlatformOptions &options, WebKitHardwareAccelerationPolicy drawing)
      : options_(options), drawing_(drawing), main_thread_(std::this_thread::get_id()) {}

  // Windows refer back to this object, so they go first, while all of its members still exist.
  ~GtkPlatform() override { windows_.clear(); }
  GtkPlatform(const GtkPlatform &) = delete;
  GtkPlatform &operator=(const GtkPlatform &) = delete;

  Result<Unit> initialise();
  void trust_test_certificate();

  // Needs the context that `initialise` creates. The handler itself is looked up at each request.
  void set_scheme_handler(SchemeHandler handler) override {
    scheme_handler_ = std::move(handler);
    webkit_web_context_register_uri_scheme(context_.get(), options_.scheme.c_str(),
                                           &GtkPlatform::on_scheme_request, this, nullptr);
  }
  // A window copies the scripts into its content manager when it is built; one added later does
  // not reach windows that already exist.
  void add_user_script(UserScript script) override { scripts_.push_back(std::move(script)); }
  // Looked up at each message, so it may be set after a window was made; until then messages are
  // answered with an error.
  void set_message_handler(MessageHandler handler) override {
    message_handler_ = std::move(handler);
  }
  void set_page_reload_listener(PageReloadListener listener) override {
    page_reload_listener_ = std::move(listener);
  }

  // Builds first and stores afterwards, so a window whose `build` fails is destroyed here and
  // never turns up in `windows_`. The returned pointer stays valid while the vector grows, because
  // the vector moves the owning pointers and not the windows.
  Result<Window *> create_window(const WindowConfig &config) override {
    if (find_window(config.label) != nullptr) {
      return Error{"a window labelled " + config.label + " already exists"};
    }
    auto window = std::make_unique<GtkAppWindow>(*this, config.label);
    if (Result<Unit> built = window->build(config, context_.get(), scripts_,
                                           options_.message_handler_name, options_.automation);
        !built.ok()) {
      return Error{built.error()};
    }
    windows_.push_back(std::move(window));
    return static_cast<Window *>(windows_.back().get());
  }

  Window *find_window(const std::string &label) override {
    for (const auto &window : windows_) {
      // Closed windows remain in the list but are passed over, which frees their label for a new
      // window.
      if (window->open() && window->label() == label) {
        return window.get();
      }
    }
    return nullptr;
  }

  // Runs `on_ready` as the loop's first work rather than before it, so that code it calls may
  // already rely on a running loop and on `quit`. Blocks until the loop ends.
  Result<Unit> run(std::function<Result<Unit>()> on_ready) override {
    // Kept in a member because the callback below captures nothing and gets only the platform's
    // address.
    on_ready_ = std::move(on_ready);
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer self) -> gboolean {
          auto *platform = static_cast<GtkPlatform *>(self);
          Result<Unit> ready = platform->on_ready_();
          if (!ready.ok()) {
            platform->failure_ = ready.error();
            gtk_main_quit();
          }
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
    gtk_main();
    // A failure can come from `on_ready` or from content rules that did not compile. Both store
    // their text here and end the loop, and the text becomes the result.
    if (!failure_.empty()) {
      return Error{failure_};
    }
    return Unit{};
  }

  void quit() override {
    // GTK complains when told to quit with no loop running, so a call before `run` does nothing.
    if (gtk_main_level() > 0) {
      gtk_main_quit();
    }
  }

  // May be called from another thread, since adding a GLib source is thread-safe. The task moves
  // to the heap; the first callback runs it once on the main loop and the second frees it, also
  // when the source is removed without having run.
  void post_to_main(std::function<void()> task) override {
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()> *>(data))();
          return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(task)),
        [](gpointer data) { delete static_cast<std::function<void()> *>(data); });
  }

  bool on_main_thread() const override { return std::this_thread::get_id() == main_thread_; }

  Result<Unit> open_uri(const std::string &uri) override {
    GError *raw = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &raw)) {
      // Keeps the error alive while its message is copied into the result.
      GErrorPtr error(raw);
      return Error{error_text(raw, "no application can open the address")};
    }
    return Unit{};
  }

  void reveal_item(const std::filesystem::path &path,
                   std::function<void(Result<Unit>)> done) override;

  // Ends the loop once no window is open. With two windows, closing the first finds the second
  // still open and returns; closing the second reaches `quit`.
  void window_closed() {
    for (const auto &window : windows_) {
      if (window->open()) {
        return;
      }
    }
    quit();
  }

  MessageHandler &message_handler() { return message_handler_; }

private:
  static void on_scheme_request(WebKitURISchemeRequest *request, gpointer self);
  static WebKitWebView *on_create_web_view(WebKitAutomationSession *, gpointer self);
  static void on_automation_started(WebKitWebContext *, WebKitAutomationSession *session,
                                    gpointer self);

  PlatformOptions options_;
  WebKitHardwareAccelerationPolicy drawing_;
  std::thread::id main_thread_;
  // Shared by the web views of all windows, and with it the data manager and the registered
  // scheme.
  GObjectPtr<WebKitWebContext> context_;
  SchemeHandler scheme_handler_;
  MessageHandler message_handler_;
  PageReloadListener page_reload_listener_;
  std::vector<UserScript> scripts_;
  // Grows only: a closed window keeps its place until the platform is destroyed, so pointers
  // handed out by `create_window` stay valid.
  std::vector<std::unique_ptr<GtkAppWindow>> windows_;
  std::function<Result<Unit>()> on_ready_;
  // Empty means no failure; `run` tests just that.
  std::string failure_;
  bool initial_dark_ = false;
  // Stays null unless a certificate was loaded and trusted.
  std::unique_ptr<NetworkProcessWatch> network_;

  // Windows read the options, drawing policy, reload listener and initial theme directly, and
  // write `failure_`.
  friend class GtkAppWindow;
};

Result<Unit> GtkPlatform::initialise() {
  GObjectPtr<WebKitWebsiteDataManager> data;
  // Both folders must be given. With only one of them set, WebKit's default places are used for
  // everything.
  if (!options_.data_directory.empty() && !options_.cache_directory.empty()) {
    data.reset(webkit_website_data_manager_new(
        "base-data-directory", options_.data_directory.c_str(), "base-cache-directory",
        options_.cache_directory.c_str(), nullptr));
  } else {
    data.reset(webkit_website_data_manager_new(nullptr));
  }
  // The thresholds are set below the kill fraction first, which each setter checks against.
  const WebMemoryLimits &memory = options_.web_memory;
  WebKitMemoryPressureSettings *pressure = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(pressure, static_cast<guint>(memory.limit_mib));
  webkit_memory_pressure_settings_set_conservative_threshold(pressure, memory.conservative);
  webkit_memory_pressure_settings_set_strict_threshold(pressure, memory.strict);
  webkit_memory_pressure_settings_set_kill_threshold(pressure, memory.kill);
  webkit_memory_pressure_settings_set_poll_interval(pressure, memory.poll_seconds);
  // Data manager and memory settings can be given only while the context is constructed, so both
  // have to be ready by now.
  context_.reset(
      WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data.get(),
                                      "memory-pressure-settings", pressure, nullptr)));
  // The context made its own copy of these settings.
  webkit_memory_pressure_settings_free(pressure);
  if (!context_) {
    return Error{"cannot create the web context"};
  }
  webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  trust_test_certificate();
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(context_.get(), TRUE);
    g_signal_connect(context_.get(), "automation-started",
                     G_CALLBACK(&GtkPlatform::on_automation_started), this);
  }
  gboolean dark = FALSE;
  // Read before the interface can call `set_theme`, which overwrites this very property;
  // afterwards the user's own preference could no longer be told.
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  initial_dark_ = dark != FALSE;
  return Unit{};
}

// Runs once from `initialise` and again each time the network process has ended. It needs the
// context and does nothing unless both the certificate and its host are named.
void GtkPlatform::trust_test_certificate() {
  if (options_.trusted_certificate.empty() || options_.trusted_certificate_host.empty()) {
    return;
  }
  GError *error = nullptr;
  GTlsCertificate *certificate =
      g_tls_certificate_new_from_file(options_.trusted_certificate.c_str(), &error);
  if (certificate == nullptr) {
    // The fixture site makes its certificate when it first starts; without it there is nothing
    // to trust and its images simply fail to load.
    g_clear_error(&error);
    return;
  }
  // The exception holds for this one certificate on this one host; others are checked as usual.
  webkit_web_context_allow_tls_certificate_for_host(context_.get(), certificate,
                                                    options_.trusted_certificate_host.c_str());
  g_object_unref(certificate);
  // A network process started anew, after the last one ended, has not been told of it.
  if (!network_) {
    network_ = std::make_unique<NetworkProcessWatch>([this] {
      (void)std::fprintf(stderr,
                         "the network process ended; trusting the test certificate again\n");
      trust_test_certificate();
    });
  }
  // Armed on every run, so that the end of the next network process is noticed too.
  network_->arm();
}

// Answers one request for the app's own scheme, synchronously on the main loop, so a slow handler
// holds up the interface. Missing method or path is read as GET and an empty path, and without a
// handler the answer is a 404.
void GtkPlatform::on_scheme_request(WebKitURISchemeRequest *request, gpointer self) {
  auto *platform = static_cast<GtkPlatform *>(self);
  const char *method = webkit_uri_scheme_request_get_http_method(request);
  const char *path = webkit_uri_scheme_request_get_path(request);
  SchemeRequest incoming{method != nullptr ? method : "GET", path != nullptr ? path : ""};
  // On the heap because the body's memory outlives this function: WebKit reads it from the stream
  // later, and the last reference to the bytes deletes the whole response.
  auto *response = new SchemeResponse(platform->scheme_handler_
                                          ? platform->scheme_handler_(incoming)
                                          : SchemeResponse{404, "text/plain", "not found", {}});

  // The body is handed over without a copy; GLib frees it with the bytes.
  GBytes *bytes = g_bytes_new_with_free_func(
      response->body.data(), response->body.size(),
      [](gpointer owned) { delete static_cast<SchemeResponse *>(owned); }, response);
  // The stream takes its own reference to the bytes, which is why the local one can be dropped
  // further down.
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  const auto length = static_cast<gint64>(g_bytes_get_size(bytes));
  const int status = response->status;
  // Copied so that the values used after `g_bytes_unref` do not depend on how long the response
  // lives.
  const std::string content_type = response->content_type;
  SoupMessageHeaders *headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", content_type.c_str());
  // Appended, not replaced, so a header name that occurs twice is sent twice.
  for (const auto &[name, value] : response->headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  g_bytes_unref(bytes);

  GObjectPtr<WebKitURISchemeResponse> answer(webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(answer.get(), static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(answer.get(), content_type.c_str());
  // The answer takes over `headers`, so they are not released here.
  webkit_uri_scheme_response_set_http_headers(answer.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

// An automation session asks for a view to drive. It gets the first open window's existing view
// instead of a new one, or null when no window is open.
WebKitWebView *GtkPlatform::on_create_web_view(WebKitAutomationSession *, gpointer self) {
  auto *platform = static_cast<GtkPlatform *>(self);
  for (const auto &window : platform->windows_) {
    if (window->open()) {
      return window->view();
    }
  }
  return nullptr;
}

void GtkPlatform::on_automation_started(WebKitWebContext *, WebKitAutomationSession *session,
                                        gpointer self) {
  auto *platform = static_cast<GtkPlatform *>(self);
  WebKitApplicationInfo *info = webkit_application_info_new();
  webkit_application_info_set_name(info, platform->options_.application_name.c_str());
  webkit_application_info_set_version(info, 1, 0, 0);
  webkit_automation_session_set_application_info(session, info);
  // The session holds its own reference to this information.
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(&GtkPlatform::on_create_web_view), self);
}

// Asks the desktop's file manager over D-Bus to show the item. `done` is called once on each path:
// before this function returns when the file or the session bus is missing, otherwise when the
// reply arrives.
void GtkPlatform::reveal_item(const std::filesystem::path &path,
                              std::function<void(Result<Unit>)> done) {
  GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
  if (!g_file_query_exists(file.get(), nullptr)) {
    done(Error{"opener_reveal_item: no such file: " + path.string()});
    return;
  }
  GError *raw = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  if (!bus) {
    GErrorPtr error(raw);
    done(Error{"opener_reveal_item: no file manager reachable: " +
               error_text(raw, "no session bus")});
    return;
  }
  GString_ptr uri(g_file_get_uri(file.get()));
  // The null at the end is how the `^as` part of the format finds the end of the list.
  const char *uris[] = {uri.get(), nullptr};
  // Moved to the heap to survive until the reply; the callback below takes it back and frees it.
  auto *callback = new std::function<void(Result<Unit>)>(std::move(done));
  g_dbus_connection_call(
      bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      [](GObject *source, GAsyncResult *result, gpointer data) {
        std::unique_ptr<std::function<void(Result<Unit>)>> finish(
            static_cast<std::function<void(Result<Unit>)> *>(data));
        GError *raw_error = nullptr;
        GVariant *value =
            g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw_error);
        // Null means the call failed or timed out. A reply without an error counts as success; its
        // content is not looked at.
        if (value == nullptr) {
          GErrorPtr error(raw_error);
          (*finish)(Error{"opener_reveal_item: no file manager reachable: " +
                          error_text(raw_error, "call failed")});
          return;
        }
        g_variant_unref(value);
        (*finish)(Unit{});
      },
      callback);
}

// A bridge message from the relay: {origin, message}, both texts.
gboolean on_script_message(WebKitUserContentManager *, JSCValue *value,
                           WebKitScriptMessageReply *reply, gpointer self) {
  auto *window = static_cast<GtkAppWindow *>(self);
  // Reads one property as text and refuses other types: a number or a missing property gives
  // nothing, an empty string is accepted.
  auto text_property = [value](const char *name) -> std::optional<std::string> {
    if (!jsc_value_is_object(value)) {
      return std::nullopt;
    }
    GObjectPtr<JSCValue> property(jsc_value_object_get_property(value, name));
    if (!property || !jsc_value_is_string(property.get())) {
      return std::nullopt;
    }
    GString_ptr text(jsc_value_to_string(property.get()));
    return std::string(text ? text.get() : "");
  };
  const std::optional<std::string> origin = text_property("origin");
  const std::optional<std::string> message = text_property("message");
  if (!origin || !message) {
    webkit_script_message_reply_return_error_message(reply, "bridge message refused: malformed");
    return TRUE;
  }
  GtkPlatform *platform = window->platform();
  // Without this test, a message arriving before the handler is set would call an empty
  // `std::function`, which throws.
  if (!platform->message_handler()) {
    webkit_script_message_reply_return_error_message(reply, "the bridge is not ready");
    return TRUE;
  }
  // The closure below must be copyable to fit a `std::function`, hence shared ownership. Reply and
  // context are released when its last copy goes.
  auto pending = std::shared_ptr<PendingScriptReply>(
      new PendingScriptReply{webkit_script_message_reply_ref(reply),
                             JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))},
      [](PendingScriptReply *held) {
        webkit_script_message_reply_unref(held->reply);
        g_object_unref(held->context);
        delete held;
      });
  // The label tells the handler which window spoke. It is taken from the window itself, not from
  // the message, so the page cannot choose it.
  platform->message_handler()(
      ScriptMessage{*origin, window->label(), *message}, [pending](Result<std::string> result) {
        if (!result.ok()) {
          webkit_script_message_reply_return_error_message(pending->reply, result.error().c_str());
          return;
        }
        // The result has to be JSON text: `{"a":1}` becomes an object, while an unquoted word does
        // not parse and the page gets an error.
        GObjectPtr<JSCValue> answer(jsc_value_new_from_json(pending->context, result->c_str()));
        if (!answer) {
          webkit_script_message_reply_return_error_message(pending->reply,
                                                           "the answer is not valid JSON");
          return;
        }
        webkit_script_message_reply_return_value(pending->reply, answer.get());
      });
  return TRUE;
}

// Prepares the content manager before the view, because the view takes it at construction, then
// builds the window around the view and finally starts the load. Scripts and handler are thus in
// place before the first page runs. On an early error the caller destroys this object.
Result<Unit> GtkAppWindow::build(const WindowConfig &config, WebKitWebContext *context,
                                 const std::vector<UserScript> &scripts,
                                 const std::string &handler_name, bool automation) {
  content_.reset(webkit_user_content_manager_new());
  for (const UserScript &script : scripts) {
    // WebKitGTK limits a script to frames by URL patterns: every address of each origin.
    std::vector<std::string> patterns;
    patterns.reserve(script.origins.size());
    for (const std::string &origin : script.origins) {
      patterns.push_back(origin + "/*");
    }
    std::vector<const char *> allow;
    allow.reserve(patterns.size() + 1);
    for (const std::string &pattern : patterns) {
      allow.push_back(pattern.c_str());
    }
    allow.push_back(nullptr);
    // The list points into `patterns`, so that vector must not change until the script is made. A
    // script without origins passes null, which WebKit reads as no limit at all.
    const char *const *allow_list = patterns.empty() ? nullptr : allow.data();
    WebKitUserScript *user_script =
        script.world == ScriptWorld::bridge
            ? webkit_user_script_new_for_world(
                  script.source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, bridge_world, allow_list, nullptr)
            : webkit_user_script_new(script.source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list,
                                     nullptr);
    webkit_user_content_manager_add_script(content_.get(), user_script);
    webkit_user_script_unref(user_script);
  }
  // The handler lives only in the isolated world, so no page script, and no foreign frame,
  // can post to it directly.
  const std::string signal = "script-message-with-reply-received::" + handler_name;
  // Connected before the handler is registered, so no early message is lost. The signal's detail
  // part selects messages for this handler name.
  g_signal_connect(content_.get(), signal.c_str(), G_CALLBACK(on_script_message), this);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(
          content_.get(), handler_name.c_str(), bridge_world)) {
    return Error{"cannot register the bridge's message handler"};
  }

  WebKitSettings *settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_hardware_acceleration_policy(settings, owner_.drawing_);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);

  // Context, content manager and the automation mark can be set only at construction; there is no
  // way to add them to a finished view.
  GtkWidget *view = GTK_WIDGET(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content_.get(),
      "settings", settings, "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  if (view == nullptr) {
    return Error{"cannot create the web view"};
  }
  view_ = WEBKIT_WEB_VIEW(view);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow *window = GTK_WINDOW(window_);
  // GTK 3 cannot draw its title bar over the content, so `title_bar_style` and `title_visible`
  // leave the system frame, with its title, as it is.
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_default_size(window, config.width, config.height);
  GdkGeometry hints{};
  // Only the minimum is a hint to the window manager; the default size above is merely where the
  // window starts.
  hints.min_width = config.min_width;
  hints.min_height = config.min_height;
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(window, config.resizable ? TRUE : FALSE);
  gtk_window_set_decorated(window, config.decorations ? TRUE : FALSE);
  gtk_widget_set_name(window_, config.label.c_str());
  gtk_style_context_add_provider(gtk_widget_get_style_context(window_),
                                 GTK_STYLE_PROVIDER(css_.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  if (config.icon.rgba != nullptr) {
    // Four bytes a pixel, so an icon 32 wide has rows of 128 bytes. The pixbuf does not copy the
    // pixels: the icon's memory must stay valid for as long as the window uses it.
    GObjectPtr<GdkPixbuf> icon(gdk_pixbuf_new_from_data(config.icon.rgba, GDK_COLORSPACE_RGB, TRUE,
                                                        8, config.icon.width, config.icon.height,
                                                        config.icon.width * 4, nullptr, nullptr));
    gtk_window_set_icon(window, icon.get());
  }
  // The callback captures the platform and a copy of the label, not this window. The listener is
  // looked up when a reload happens, so one set later is still heard.
  lifecycle_ = std::make_unique<WebViewLifecycle>(
      view_, config.url, owner_.options_.application_name, [owner = &owner_, label = label_] {
        if (owner->page_reload_listener_) {
          owner->page_reload_listener_(label);
        }
      });
  // The lifecycle's widget goes into the window, not the view itself, which lets a message take
  // the view's place.
  gtk_container_add(GTK_CONTAINER(window_), lifecycle_->widget());
  GtkAccelGroup *accelerators = gtk_accel_group_new();
  gtk_accel_group_connect(accelerators, GDK_KEY_q, GDK_CONTROL_MASK, GTK_ACCEL_VISIBLE,
                          g_cclosure_new(G_CALLBACK(&GtkAppWindow::on_quit), this, nullptr));
  gtk_window_add_accel_group(window, accelerators);
  // The window holds its own reference to the group.
  g_object_unref(accelerators);
  g_signal_connect(window_, "destroy", G_CALLBACK(&GtkAppWindow::on_destroy), this);
  g_signal_connect(view_, "close", G_CALLBACK(&GtkAppWindow::on_view_close), this);

  // With rules the load starts later from the main loop, with none it starts right here. Rules
  // that do not compile end the whole run: the error is stored and the loop quits, so `run`
  // returns it.
  load_once_filtered(view_, content_.get(), owner_.options_, config.url,
                     [owner = &owner_](const std::string &error) {
                       owner->failure_ = error;
                       owner->quit();
                     });
  gtk_widget_show_all(window_);
  gtk_window_present(window);
  return Unit{};
}

// Without a chosen theme, the preference read at the start comes back. The setting is global, so a
// call on one window changes them all.
Result<Unit> GtkAppWindow::set_theme(std::optional<Theme> theme) {
  // GTK 3 has one theme for the whole application; the page's prefers-color-scheme follows it.
  const bool dark = theme ? *theme == Theme::dark : owner_.initial_dark_;
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE,
               nullptr);
  return Unit{};
}

void GtkAppWindow::on_destroy(GtkWidget *, gpointer self) {
  auto *window = static_cast<GtkAppWindow *>(self);
  // Cleared before `window_closed` runs, since that counts open windows and would otherwise still
  // find this one and keep the loop going.
  window->window_ = nullptr;
  window->view_ = nullptr;
  // Released now and not with the object, which may stay in the platform's list long after its
  // view is gone.
  window->lifecycle_.reset();
  window->owner_.window_closed();
}

} // namespace
} // namespace gtk

Result<std::unique_ptr<Platform>> create_platform(const PlatformOptions &options) {
  // Comes before GTK is initialised because it may change the environment, which should happen
  // while no other thread can be reading it.
  const WebKitHardwareAccelerationPolicy drawing = gtk::settle_drawing_mode(options.automation);
  if (!gtk_init_check(nullptr, nullptr)) {
    return Error{"cannot open the display"};
  }
  g_set_prgname(options.application_name.c_str());
  g_set_application_name(options.application_name.c_str());
  auto platform = std::make_unique<gtk::GtkPlatform>(options, drawing);
  if (Result<Unit> ready = platform->initialise(); !ready.ok()) {
    return Error{ready.error()};
  }
  return std::unique_ptr<Platform>(std::move(platform));
}

// Reads the command line from the kernel, where each argument ends in a zero byte, and returns it
// without the program's name. The bytes `app`, 0, `--x`, 0 give just `--x`. If the file cannot be
// read, the list is empty.
std::vector<std::string> process_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < all.size()) {
    const std::size_t end = all.find('\0', start);
    // Without a closing zero, `npos` as the length takes the rest of the text. Two zeros in a row
    // give an empty argument, which is kept.
    arguments.push_back(all.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
  }
  if (!arguments.empty()) {
    arguments.erase(arguments.begin());
  }
  return arguments;
}

} // namespace inkvoyage::platform
