#pragma once
// A fixture server (e2e/site) run by node in a child process: started with its arguments, it
// prints "ready PORT" once it listens, and is stopped when this object goes.

#include <string>
#include <sys/types.h>
#include <vector>

namespace inkvoyage::http::testing {

class ChildServer {
public:
  ChildServer(const std::string &script, const std::vector<std::string> &arguments);
  ~ChildServer();
  ChildServer(const ChildServer &) = delete;
  ChildServer &operator=(const ChildServer &) = delete;

  [[nodiscard]] int port() const { return port_; }

private:
  pid_t pid_ = -1;
  int port_ = 0;
};

} // namespace inkvoyage::http::testing
