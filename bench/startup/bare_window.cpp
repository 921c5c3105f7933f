// The engine's floor for the start-up benchmark: one GTK 3 window holding a WebKitGTK 4.1 web
// view set up as the app sets up its own (hardware acceleration policy, cache model, persistent
// website data under the XDG data and cache folders), showing one trivial page served from a
// scheme of its own. When that page is on the screen is read from the screen's pixels
// (frame_watch.cpp). A page script also reports the first animation frame after DOMContentLoaded
// through a script message; the program then prints "first-frame <CLOCK_MONOTONIC ms>", the line
// the app prints with --bench-first-frame. It stays open until it is killed.
//
// With --serve DIR it shows DIR/index.html and serves the files beside it instead (read from disk,
// uncompressed): the app's dist/ then runs in browser mode on the bare engine, which tells the
// interface's share of the start-up from the host's. With --quit it ends once it has reported,
// as the app does without --bench-stay, so a profiler can follow one start to its first frame.
//
// Keep the settings below in step with host/src/platform/gtk/gtk_platform.cpp.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

// The violet block is what frame_watch looks for on the screen (the interface's hero is violet).
constexpr const char *page = R"html(<!doctype html>
<html lang="en">
<head><meta charset="UTF-8"><title>Engine floor</title></head>
<body><p>Engine floor</p><div style="height:200px;background:#7c3aed"></div>
<script>document.body.dataset.ready = '1';</script></body>
</html>
)html";

constexpr const char *report_script = R"js(document.addEventListener('DOMContentLoaded', () => {
  requestAnimationFrame(() => window.webkit.messageHandlers.bench.postMessage('first-frame'));
});
)js";

double monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

std::string served_dir; // empty: the trivial page
bool quit_at_frame = false;

const char *content_type(const std::string &path) {
  static constexpr std::pair<const char *, const char *> types[] = {
      {".html", "text/html"}, {".js", "text/javascript"}, {".css", "text/css"},
      {".png", "image/png"},  {".svg", "image/svg+xml"},  {".woff2", "font/woff2"}};
  for (const auto &[extension, type] : types) {
    const std::size_t length = std::strlen(extension);
    if (path.size() >= length && path.compare(path.size() - length, length, extension) == 0) {
      return type;
    }
  }
  return "application/octet-stream";
}

void finish(WebKitURISchemeRequest *request, GBytes *bytes, const char *type) {
  GInputStream *stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse *response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_content_type(response, type);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void serve(WebKitURISchemeRequest *request, gpointer) {
  if (served_dir.empty()) {
    finish(request, g_bytes_new_static(page, std::strlen(page)), "text/html");
    return;
  }
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (path.empty() || path == "/") {
    path = "/index.html";
  }
  gchar *contents = nullptr;
  gsize length = 0;
  if (path.find("..") != std::string::npos ||
      !g_file_get_contents((served_dir + path).c_str(), &contents, &length, nullptr)) {
    GError *error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  finish(request, g_bytes_new_take(contents, length), content_type(path));
}

void on_report(WebKitUserContentManager *, gpointer, gpointer) {
  std::printf("first-frame %.3f\n", monotonic_ms());
  (void)std::fflush(stdout);
  if (quit_at_frame) {
    std::_Exit(0);
  }
}

} // namespace

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--serve") == 0 && i + 1 < argc) {
      served_dir = argv[++i];
    } else if (std::strcmp(argv[i], "--quit") == 0) {
      quit_at_frame = true;
    }
  }

  const std::string data = std::string(g_get_user_data_dir()) + "/inkvoyage-bench-bare";
  const std::string cache = std::string(g_get_user_cache_dir()) + "/inkvoyage-bench-bare";
  WebKitWebsiteDataManager *manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext *context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  webkit_web_context_register_uri_scheme(context, "bench", serve, nullptr, nullptr);

  WebKitUserContentManager *content = webkit_user_content_manager_new();
  WebKitUserScript *script =
      webkit_user_script_new(report_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  g_signal_connect(content, "script-message-received::bench", G_CALLBACK(on_report), nullptr);
  webkit_user_content_manager_register_script_message_handler(content, "bench");

  WebKitSettings *settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);

  GtkWidget *view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                              content, "settings", settings, nullptr));
  g_object_unref(settings);

  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Engine floor");
  gtk_window_set_default_size(GTK_WINDOW(window), 1180, 780);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bench://floor/");
  gtk_widget_show_all(window);
  gtk_window_present(GTK_WINDOW(window));
  gtk_main();
  return 0;
}
