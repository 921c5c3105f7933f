// The WebKitGTK 4.1 backend: the only code that talks to GTK, GLib and WebKit. This unit is the
// platform itself (scheme serving, the event loop, the system's opener and file manager); the
// web context, the window and the web view's lifecycle each have a unit of their own.

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/gtk/app_window.hpp"
#include "platform/gtk/drawing_setup.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/web_context.hpp"
#include "platform/platform.hpp"

namespace inkvoyage::platform {

namespace gtk {
namespace {

class GtkPlatform final : public Platform, public WindowOwner {
public:
  GtkPlatform(const PlatformOptions &options, WebKitHardwareAccelerationPolicy drawing)
      : options_(options), drawing_(drawing), main_thread_(std::this_thread::get_id()) {}

  ~GtkPlatform() override { windows_.clear(); }
  GtkPlatform(const GtkPlatform &) = delete;
  GtkPlatform &operator=(const GtkPlatform &) = delete;

  Result<Unit> initialise();

  void set_scheme_handler(SchemeHandler handler) override {
    scheme_handler_ = std::move(handler);
    webkit_web_context_register_uri_scheme(context_->get(), options_.scheme.c_str(),
                                           &GtkPlatform::on_scheme_request, this, nullptr);
  }
  void add_user_script(UserScript script) override { scripts_.push_back(std::move(script)); }
  void set_message_handler(MessageHandler handler) override {
    message_handler_ = std::move(handler);
  }
  void set_page_reload_listener(PageReloadListener listener) override {
    page_reload_listener_ = std::move(listener);
  }

  Result<Window *> create_window(const WindowConfig &config) override {
    if (find_window(config.label) != nullptr) {
      return Error{"a window labelled " + config.label + " already exists"};
    }
    auto window = std::make_unique<AppWindow>(*this, config.label);
    if (Result<Unit> built = window->build(config); !built.ok()) {
      return Error{built.error()};
    }
    windows_.push_back(std::move(window));
    return static_cast<Window *>(windows_.back().get());
  }

  Window *find_window(const std::string &label) override {
    for (const auto &window : windows_) {
      if (window->open() && window->label() == label) {
        return window.get();
      }
    }
    return nullptr;
  }

  Result<Unit> run(std::function<Result<Unit>()> on_ready) override {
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
    if (!failure_.empty()) {
      return Error{failure_};
    }
    return Unit{};
  }

  void quit() override {
    if (gtk_main_level() > 0) {
      gtk_main_quit();
    }
  }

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
      GErrorPtr error(raw);
      return Error{error_text(raw, "no application can open the address")};
    }
    return Unit{};
  }

  void reveal_item(const std::filesystem::path &path,
                   std::function<void(Result<Unit>)> done) override;

  WebKitWebContext *web_context() const override { return context_->get(); }
  WebKitHardwareAccelerationPolicy drawing() const override { return drawing_; }
  const PlatformOptions &options() const override { return options_; }
  const std::vector<UserScript> &scripts() const override { return scripts_; }
  bool initially_dark() const override { return initially_dark_; }

  void deliver(ScriptMessage message, MessageReply reply) override {
    if (!message_handler_) {
      reply(Error{"the bridge is not ready"});
      return;
    }
    message_handler_(std::move(message), std::move(reply));
  }

  void page_reloading(const std::string &label) override {
    if (page_reload_listener_) {
      page_reload_listener_(label);
    }
  }

  void page_failed(const std::string &error) override {
    failure_ = error;
    quit();
  }

  void window_closed() override {
    for (const auto &window : windows_) {
      if (window->open()) {
        return;
      }
    }
    quit();
  }

private:
  static void on_scheme_request(WebKitURISchemeRequest *request, gpointer self);
  PlatformOptions options_;
  WebKitHardwareAccelerationPolicy drawing_;
  std::thread::id main_thread_;
  std::unique_ptr<WebContext> context_;
  SchemeHandler scheme_handler_;
  MessageHandler message_handler_;
  PageReloadListener page_reload_listener_;
  std::vector<UserScript> scripts_;
  std::vector<std::unique_ptr<AppWindow>> windows_;
  std::function<Result<Unit>()> on_ready_;
  std::string failure_;
  bool initially_dark_ = false;
};

Result<Unit> GtkPlatform::initialise() {
  Result<std::unique_ptr<WebContext>> context =
      WebContext::create(options_, [this]() -> WebKitWebView * {
        for (const auto &window : windows_) {
          if (window->open()) {
            return window->view();
          }
        }
        return nullptr;
      });
  if (!context.ok()) {
    return Error{context.error()};
  }
  context_ = std::move(*context);
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  initially_dark_ = dark != FALSE;
  return Unit{};
}

void GtkPlatform::on_scheme_request(WebKitURISchemeRequest *request, gpointer self) {
  auto *platform = static_cast<GtkPlatform *>(self);
  const char *method = webkit_uri_scheme_request_get_http_method(request);
  const char *path = webkit_uri_scheme_request_get_path(request);
  SchemeRequest incoming{method != nullptr ? method : "GET", path != nullptr ? path : ""};
  auto *response = new SchemeResponse(platform->scheme_handler_
                                          ? platform->scheme_handler_(incoming)
                                          : SchemeResponse{404, "text/plain", "not found", {}});

  // The body is handed over without a copy; GLib frees it with the bytes.
  GBytes *bytes = g_bytes_new_with_free_func(
      response->body.data(), response->body.size(),
      [](gpointer owned) { delete static_cast<SchemeResponse *>(owned); }, response);
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  const auto length = static_cast<gint64>(g_bytes_get_size(bytes));
  const int status = response->status;
  const std::string content_type = response->content_type;
  SoupMessageHeaders *headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", content_type.c_str());
  for (const auto &[name, value] : response->headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  g_bytes_unref(bytes);

  GObjectPtr<WebKitURISchemeResponse> answer(webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(answer.get(), static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(answer.get(), content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(answer.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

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
  const char *uris[] = {uri.get(), nullptr};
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

} // namespace
} // namespace gtk

Result<std::unique_ptr<Platform>> create_platform(const PlatformOptions &options) {
  const WebKitHardwareAccelerationPolicy drawing =
      gtk::settle_drawing_mode(options.automation, options.cache_directory);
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

std::vector<std::string> process_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < all.size()) {
    const std::size_t end = all.find('\0', start);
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
