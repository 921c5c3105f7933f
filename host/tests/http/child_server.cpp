/*
 * Runs a Node script as a child process for the life of the object. The constructor blocks until
 * the script prints its port, and the destructor ends the child and reaps it.
 */
#include "child_server.hpp"

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace inkvoyage::http::testing {

ChildServer::ChildServer(const std::string &script, const std::vector<std::string> &arguments) {
  std::vector<std::string> words{"node", script};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // These pointers refer into words, which must stay unchanged until the fork.
  std::vector<char *> argv;
  argv.reserve(words.size() + 1);
  for (std::string &word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);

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
    ::execvp("node", argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  FILE *stream = ::fdopen(out[0], "r");
  if (stream == nullptr) {
    ::close(out[0]);
    ADD_FAILURE() << "fdopen failed";
    return;
  }
  // If node cannot be started, the pipe closes and this read ends instead of hanging.
  if (std::fscanf(stream, "ready %d", &port_) != 1) {
    ADD_FAILURE() << script << " did not start";
  }
  (void)std::fclose(stream);
}

ChildServer::~ChildServer() {
  // Zero or a negative pid would make kill signal a whole group.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

} // namespace inkvoyage::http::testing
