#pragma once
// The host's HTTP client as a facility: five bridge commands that start, send, read and cancel
// requests to the catalogue site, with one persistent cookie jar.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bridge/command.hpp"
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
};

class HttpFacility {
public:
  // Loads the cookie jar and starts the transfer thread. `post` hands work to the main thread.
  static Result<std::unique_ptr<HttpFacility>> create(HttpConfig config, MainThreadPoster post);

  // http_fetch, http_send, http_read_body, http_cancel, http_cancel_body.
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
