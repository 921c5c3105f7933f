#pragma once
// The fixture CONNECT proxy (e2e/site/connect-proxy.mjs) in a child process: its address, and
// the target of every tunnel a client asked it for.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "child_server.hpp"

namespace inkvoyage::http::testing {

class ConnectProxy {
public:
  enum class Mode { tunnel, refuse };
  explicit ConnectProxy(Mode mode = Mode::tunnel);

  [[nodiscard]] int port() const { return server_->port(); }
  [[nodiscard]] std::string url() const { return "http://127.0.0.1:" + std::to_string(port()); }
  // "host:port" of each tunnel asked for, oldest first.
  [[nodiscard]] std::vector<std::string> tunnels() const;

private:
  std::filesystem::path log_;
  std::unique_ptr<ChildServer> server_;
};

} // namespace inkvoyage::http::testing
