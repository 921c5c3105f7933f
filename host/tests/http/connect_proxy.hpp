#pragma once
// The fixture CONNECT proxy (e2e/site/connect-proxy.mjs) in a child process: its address, and
// the target of every tunnel a client asked it for.

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace inkvoyage::http::testing {

class ConnectProxy {
public:
  enum class Mode { tunnel, refuse };
  explicit ConnectProxy(Mode mode = Mode::tunnel);
  ~ConnectProxy();
  ConnectProxy(const ConnectProxy &) = delete;
  ConnectProxy &operator=(const ConnectProxy &) = delete;

  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // "host:port" of each tunnel asked for, oldest first.
  [[nodiscard]] std::vector<std::string> tunnels() const;

private:
  std::filesystem::path log_;
  pid_t pid_ = -1;
  int port_ = 0;
};

} // namespace inkvoyage::http::testing
