#pragma once
// Listening sockets that only count who connects: stand-ins for the hosts and ports a hostile
// site would like the client to reach. Any connection at all, even one that never gets as far
// as TLS, is a request that left the site.

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace inkvoyage::http::testing {

struct Listener {
  std::string address; // "127.0.0.1", "127.0.0.2", "::1"
  int port = 0;
  int fd = -1;             // -1 when the address cannot be bound here
  std::string unavailable; // why, when it cannot
  std::atomic<int> accepted{0};
};

class ConnectionListeners {
public:
  // Each entry: an address and a port (0 for any free one).
  explicit ConnectionListeners(const std::vector<std::pair<std::string, int>> &where);
  ~ConnectionListeners();
  ConnectionListeners(const ConnectionListeners &) = delete;
  ConnectionListeners &operator=(const ConnectionListeners &) = delete;

  [[nodiscard]] const Listener &at(std::size_t index) const { return *listeners_.at(index); }
  [[nodiscard]] std::size_t size() const { return listeners_.size(); }
  // "127.0.0.2:18453 saw 1" for every listener that saw a connection; empty when none did.
  [[nodiscard]] std::string connections() const;

private:
  void run();

  std::vector<std::unique_ptr<Listener>> listeners_;
  int wake_[2] = {-1, -1};
  std::thread thread_;
};

// Opens and closes one TCP connection; false when nothing accepts it.
bool connect_once(const std::string &address, int port);

} // namespace inkvoyage::http::testing
