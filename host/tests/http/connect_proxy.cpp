#include "connect_proxy.hpp"

#include <fstream>

#include "facility_harness.hpp"

namespace inkvoyage::http::testing {

ConnectProxy::ConnectProxy(Mode mode) : log_(fresh_directory() / "tunnels.log") {
  std::ofstream(log_).flush();
  std::vector<std::string> arguments{"--port", "0", "--log", log_.string()};
  if (mode == Mode::refuse) {
    arguments.emplace_back("--refuse");
  }
  server_ = std::make_unique<ChildServer>(HTTP_TEST_CONNECT_PROXY, arguments);
}

std::vector<std::string> ConnectProxy::tunnels() const {
  std::vector<std::string> targets;
  std::ifstream in(log_);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty()) {
      targets.push_back(line);
    }
  }
  return targets;
}

} // namespace inkvoyage::http::testing
