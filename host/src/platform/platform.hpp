#pragma once
// The seam between the host and the windowing toolkit. Everything above this interface is
// plain data and logic; a backend (gtk/) adapts it to one toolkit.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/web_memory.hpp"
#include "proxy_lookup.hpp"
#include "result.hpp"

namespace inkvoyage::platform {

/** A request for a file of the internal origin. */
struct SchemeRequest {
  std::string method;
  std::string path;
};

/** The answer to a SchemeRequest; `content_type` is also sent as the Content-Type header. */
struct SchemeResponse {
  int status = 200;
  std::string content_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

using SchemeHandler = std::function<SchemeResponse(const SchemeRequest &)>;

enum class ScriptWorld {
  // The page's own world, where the page's scripts run.
  page,
  // The isolated world that alone can reach the bridge's message handler.
  bridge,
};

struct UserScript {
  std::string source;
  ScriptWorld world = ScriptWorld::page;
  // Origins (scheme://host[:port]) of the frames the script runs in; empty means every frame.
  // Each backend enforces this its own way.
  std::vector<std::string> origins;
};

/** Answers a bridge message with a JSON text, or fails it with an error text. */
using MessageReply = std::function<void(Result<std::string>)>;

/** A bridge message: the origin stamped by the relay, the sender window and the message text. */
struct ScriptMessage {
  std::string origin;
  std::string window_label;
  std::string text;
};

using MessageHandler = std::function<void(ScriptMessage, MessageReply)>;

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

enum class TitleBarStyle { visible, transparent, overlay };

enum class Theme { light, dark };

struct Icon {
  int width = 0;
  int height = 0;
  // Row-major RGBA, width * height * 4 bytes; empty when there is none.
  const std::uint8_t *rgba = nullptr;
};

struct WindowConfig {
  std::string label;
  std::string title;
  std::string url;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool resizable = true;
  bool decorations = true;
  // How the title bar is drawn and whether it shows the title. A backend whose toolkit cannot
  // draw its title bar over the content keeps the system frame (GTK 3 does).
  TitleBarStyle title_bar_style = TitleBarStyle::visible;
  bool title_visible = true;
  Icon icon;
};

/** The operations the interface may ask of its window. Main thread only. */
class Window {
public:
  virtual ~Window() = default;
  virtual const std::string &label() const = 0;
  virtual Result<Unit> start_dragging() = 0;
  virtual Result<Unit> set_title_bar_style(TitleBarStyle style) = 0;
  virtual Result<Unit> set_background_color(Rgba color) = 0;
  virtual Result<Unit> set_theme(std::optional<Theme> theme) = 0;
  virtual Result<Unit> set_webview_background_color(Rgba color) = 0;
};

struct PlatformOptions {
  std::string application_name;
  std::string version;
  std::string scheme; // the internal origin's scheme, e.g. "inkvoyage"
  // Persistent web data (local storage) and its cache; empty leaves the toolkit's defaults.
  std::filesystem::path data_directory;
  std::filesystem::path cache_directory;
  // Lets a WebDriver session drive the main view (test builds only).
  bool automation = false;
  std::string message_handler_name;
  // Test builds only: a server certificate the web view accepts for one host (the local
  // fixture site's), so its images load like the pages the HTTP client fetches.
  std::filesystem::path trusted_certificate;
  std::string trusted_certificate_host;
  // A content rule list in WebKit's content-blocker JSON, compiled at start and applied to every
  // load of the web view before it connects; the interface is loaded only once it is in force.
  std::string content_rules;
  // The memory the web process may use, and where the engine frees memory on its way there.
  WebMemoryLimits web_memory;
};

/**
 * A window's page is about to be loaded again after its web process ended (a crash, the system's
 * memory killer, the memory limit), by itself or because the user asked. Runs on the main thread.
 */
using PageReloadListener = std::function<void(const std::string &window_label)>;

/**
 * One toolkit: window, web view, scheme serving, script messages, event loop.
 * Everything except post_to_main must be called on the main thread.
 */
class Platform {
public:
  virtual ~Platform() = default;

  virtual void set_scheme_handler(SchemeHandler handler) = 0;
  virtual void add_user_script(UserScript script) = 0;
  virtual void set_message_handler(MessageHandler handler) = 0;
  virtual void set_page_reload_listener(PageReloadListener listener) = 0;

  /** Creates the window with its web view and starts loading `config.url`. */
  virtual Result<Window *> create_window(const WindowConfig &config) = 0;
  virtual Window *find_window(const std::string &label) = 0;

  /**
   * Runs the event loop; `on_ready` runs once the loop turns, the loop ends when the last window
   * closes. Failures reported by `on_ready` end the loop and come back as the result.
   */
  virtual Result<Unit> run(std::function<Result<Unit>()> on_ready) = 0;
  virtual void quit() = 0;

  /** Hands a task to the main thread; callable from any thread. */
  virtual void post_to_main(std::function<void()> task) = 0;
  virtual bool on_main_thread() const = 0;

  /** Opens an address with the system's default handler for its scheme. */
  virtual Result<Unit> open_uri(const std::string &uri) = 0;
  /** Shows a file in the system's file manager; `done` runs later, on the main thread. */
  virtual void reveal_item(const std::filesystem::path &path,
                           std::function<void(Result<Unit>)> done) = 0;
};

/** The system's proxy settings, as the web view's own loads take them. */
ProxyLookup system_proxy_lookup();

/** Connects to the display; fails when there is none. */
Result<std::unique_ptr<Platform>> create_platform(const PlatformOptions &options);

/** The arguments the process was started with, without the program name. */
std::vector<std::string> process_arguments();

} // namespace inkvoyage::platform
