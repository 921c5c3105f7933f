/*
 * Builds the WebKit context that web views run in, with its storage directories, memory limits and
 * cache model taken from the platform options or fixed here. Creation also hands over an optional
 * test certificate and, when automation is on, connects a chain of signals: a started session gets
 * its application info, and its requests for a view go to the caller's function. The certificate
 * step runs again from a process watch each time the network process it watches ends.
 */
#include "platform/gtk/web_context.hpp"

#include <cstdio>
#include <utility>

namespace inkvoyage::platform::gtk {

Result<std::unique_ptr<WebContext>>
WebContext::create(const PlatformOptions &options,
                   std::function<WebKitWebView *()> automated_view) {
  std::unique_ptr<WebContext> made(new WebContext(options, std::move(automated_view)));
  GObjectPtr<WebKitWebsiteDataManager> data;
  // Both directories are needed: with only one set, that one is ignored and WebKit's default
  // locations are used.
  if (!options.data_directory.empty() && !options.cache_directory.empty()) {
    data.reset(webkit_website_data_manager_new(
        "base-data-directory", options.data_directory.c_str(), "base-cache-directory",
        options.cache_directory.c_str(), nullptr));
  } else {
    data.reset(webkit_website_data_manager_new(nullptr));
  }
  // The thresholds are set below the kill fraction first, which each setter checks against.
  const WebMemoryLimits &memory = options.web_memory;
  WebKitMemoryPressureSettings *pressure = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(pressure, static_cast<guint>(memory.limit_mib));
  webkit_memory_pressure_settings_set_conservative_threshold(pressure, memory.conservative);
  webkit_memory_pressure_settings_set_strict_threshold(pressure, memory.strict);
  webkit_memory_pressure_settings_set_kill_threshold(pressure, memory.kill);
  webkit_memory_pressure_settings_set_poll_interval(pressure, memory.poll_seconds);
  made->context_.reset(
      WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data.get(),
                                      "memory-pressure-settings", pressure, nullptr)));
  // The context was given the settings while it was constructed, so this copy is freed on success
  // and failure alike.
  webkit_memory_pressure_settings_free(pressure);
  if (!made->context_) {
    return Error{"cannot create the web context"};
  }
  webkit_web_context_set_cache_model(made->get(), WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  made->trust_test_certificate();
  if (options.automation) {
    webkit_web_context_set_automation_allowed(made->get(), TRUE);
    // The handler gets the raw pointer; moving the unique_ptr out to the caller leaves the object
    // at the same address.
    g_signal_connect(made->get(), "automation-started",
                     G_CALLBACK(&WebContext::on_automation_started), made.get());
  }
  return made;
}

// Runs once from create() and again from the watch's callback, reading the certificate file afresh
// each time. Both the file and the host must be set, otherwise nothing is trusted and no watch is
// made.
void WebContext::trust_test_certificate() {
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
  webkit_web_context_allow_tls_certificate_for_host(context_.get(), certificate,
                                                    options_.trusted_certificate_host.c_str());
  g_object_unref(certificate);
  // A network process started anew, after the last one ended, has not been told of it.
  if (!network_) {
    // Made on the first pass only; later passes come from this callback and reuse the same watch.
    network_ = std::make_unique<NetworkProcessWatch>([this] {
      (void)std::fprintf(stderr,
                         "the network process ended; trusting the test certificate again\n");
      trust_test_certificate();
    });
  }
  // One arming covers one process. By the time the callback runs, the watch has cleared its source
  // and timer ids, so this call starts looking for the successor instead of returning early.
  network_->arm();
}

WebKitWebView *WebContext::on_create_web_view(WebKitAutomationSession *, gpointer self) {
  return static_cast<WebContext *>(self)->automated_view_();
}

void WebContext::on_automation_started(WebKitWebContext *, WebKitAutomationSession *session,
                                       gpointer self) {
  auto *context = static_cast<WebContext *>(self);
  WebKitApplicationInfo *info = webkit_application_info_new();
  webkit_application_info_set_name(info, context->options_.application_name.c_str());
  webkit_application_info_set_version(info, 1, 0, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // The same WebContext pointer is passed on, so the view request can reach automated_view_.
  g_signal_connect(session, "create-web-view", G_CALLBACK(&WebContext::on_create_web_view), self);
}

} // namespace inkvoyage::platform::gtk
