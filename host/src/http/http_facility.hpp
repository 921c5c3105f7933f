#pragma once
// The host's HTTP client as a facility: five bridge commands that start, send, read and cancel
// requests to the catalogue site, with one persistent cookie jar.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bridge/command.hpp"
#include "http/stall_watch.hpp"
#include "proxy_lookup.hpp"
#include "result.hpp"

namespace inkvoyage::http {

struct HttpConfig {
  // Root URL of the catalogue site; requests are confined to its scheme, host and port.
  std::string catalogue_url;
  // The interface's own origin, sent as the Origin header of every request.
  std::string origin;
  // Netscape-format cookie jar, loaded at start and written back after responses that set cookies.
  std::filesystem::path cookie_file;
  // Test builds only: a CA file to trust instead of the system store. Empty in release builds.
  std::string ca_file;
  // The system's proxy settings; empty for none (every request goes direct).
  ProxyLookup proxy_lookup;
};

// Limits on transfers and on what unread bodies may hold; the defaults are the product's, but
// for the stall limit, which the application hands over from its build settings.
struct HttpTuning {
  // Unread bytes a body may hold before its transfer is paused until the next read.
  std::size_t body_buffer_limit = std::size_t{1024} * 1024;
  // A body the interface drops without cancelling it (a reload during a read, a reply that
  // failed on the way) must not stay open, transfer and buffer, for the whole run: it is
  // released once nobody has read it for `unread_body_limit`, or for `idle_body_grace` once more
  // than `max_open_bodies` are open (oldest first). The interface reads the few bodies it opens
  // without a pause, so a handful is plenty and a minute unread is an abandoned body.
  std::size_t max_open_bodies = 8;
  std::chrono::milliseconds idle_body_grace{10000};
  std::chrono::milliseconds unread_body_limit{60000};
  // No progress: off unless given.
  StallLimit stall;
  // How long the proxy found for the site is used before it is looked up again.
  std::chrono::milliseconds proxy_lifetime{30000};
  // Bytes a response body may have before its transfer is ended with an error. The largest page
  // the catalogue serves is about 1 MB (a series listing close to a thousand issues); eight times
  // that leaves room for far longer series, while a hostile page can no longer make the web view
  // decode and parse an unbounded text.
  std::size_t max_body_size = std::size_t{8} * 1024 * 1024;
};

class HttpFacility {
public:
  // Loads the cookie jar and starts the transfer thread. `post` hands work to the main thread.
  static Result<std::unique_ptr<HttpFacility>> create(const HttpConfig &config,
                                                      MainThreadPoster post);
  static Result<std::unique_ptr<HttpFacility>> create(const HttpConfig &config,
                                                      MainThreadPoster post, HttpTuning tuning);

  // The five commands, all under the permission set:
  //   http_fetch {method, url, headers: [[name, value]...], connectTimeout?: ms} -> request id;
  //     the url is checked against the scope here, before anything is sent.
  //   http_send {rid: request id} -> {status, statusText, url, headers, rid: body id} once the
  //     final response's header block has arrived (redirects followed, at most 10).
  //   http_read_body {rid: body id} -> base64 of the next piece followed by a 0 byte, or of the
  //     single byte 1 when the body is complete (the body is then released); a body beyond
  //     `max_body_size` ends with an error instead.
  //   http_cancel {rid: request id}, http_cancel_body {rid: body id} -> null.
  std::vector<Command> commands();

  // Exit notice: writes the cookie jar.
  void on_exit();

  ~HttpFacility();
  HttpFacility(const HttpFacility &) = delete;
  HttpFacility &operator=(const HttpFacility &) = delete;

  struct Impl;

private:
  explicit HttpFacility(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

} // namespace inkvoyage::http
