#include "connect_proxy.hpp"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "facility_harness.hpp"

namespace inkvoyage::http::testing {

ConnectProxy::ConnectProxy(Mode mode) : log_(fresh_directory() / "tunnels.log") {
  std::ofstream(log_).flush();
  int out[2] = {-1, -1};
  if (::pipe(out) != 0) {
    ADD_FAILURE() << "pipe failed";
    return;
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    if (mode == Mode::refuse) {
      ::execlp("node", "node", HTTP_TEST_CONNECT_PROXY, "--port", "0", "--log", log_.c_str(),
               "--refuse", static_cast<char *>(nullptr));
    } else {
      ::execlp("node", "node", HTTP_TEST_CONNECT_PROXY, "--port", "0", "--log", log_.c_str(),
               static_cast<char *>(nullptr));
    }
    ::_exit(127);
  }
  ::close(out[1]);
  // The proxy prints "ready PORT" once it listens.
  FILE *stream = ::fdopen(out[0], "r");
  if (stream == nullptr) {
    ::close(out[0]);
    ADD_FAILURE() << "fdopen failed";
    return;
  }
  if (std::fscanf(stream, "ready %d", &port_) != 1) {
    ADD_FAILURE() << "the CONNECT proxy did not start";
  }
  (void)std::fclose(stream);
}

ConnectProxy::~ConnectProxy() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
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
