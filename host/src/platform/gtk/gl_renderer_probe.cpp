/*
 * Runs the helper program with one device as its argument and collects the renderer's name from
 * its standard output through a pipe. The parent waits for a limited time, kills a helper that
 * gives no usable answer, and reaps it in any case. None means the helper never ran, an empty text
 * that it ran and failed.
 */
#include "platform/gtk/gl_renderer_probe.hpp"

#include <cerrno>
#include <chrono>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace inkvoyage::platform::gtk {
namespace {

constexpr auto answer_time = std::chrono::seconds(5);
constexpr std::size_t longest_answer = 512;

// Reads what the helper prints until it closes its end, for at most `answer_time`.
std::optional<std::string> read_answer(int from) {
  // One deadline covers all reads, so a helper that prints a byte now and then cannot stretch the
  // wait.
  const auto deadline = std::chrono::steady_clock::now() + answer_time;
  std::string answer;
  char buffer[256];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{from, POLLIN, 0};
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) == 0) {
      return std::nullopt;
    }
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    // Zero is the end of the output. A read error also ends it, and the exit status then decides
    // whether the answer counts.
    if (got <= 0) {
      return answer;
    }
    answer.append(buffer, static_cast<std::size_t>(got));
    if (answer.size() > longest_answer) {
      return std::nullopt;
    }
  }
}

} // namespace

std::filesystem::path gl_probe_helper(const std::filesystem::path &program) {
  // Goes up twice: `/opt/x/bin/app` gives `/opt/x/libexec/inkvoyage/inkvoyage-gl-probe`.
  return program.parent_path().parent_path() / "libexec" / "inkvoyage" / "inkvoyage-gl-probe";
}

std::optional<std::string> probe_gl_renderer(const std::filesystem::path &helper,
                                             const std::string &device) {
  int pipe_ends[2];
  // Both ends close on exec; the copy made as standard output does not, so the helper holds just
  // that one.
  if (helper.empty() || pipe2(pipe_ends, O_CLOEXEC) != 0) {
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  // A driver that cannot drive the device says so on standard error: not the user's business.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string program = helper.string();
  std::string argument = device;
  char *arguments[] = {program.data(), argument.data(), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's writing end must go, or the read below would never see the end of the output.
  close(pipe_ends[1]);
  if (spawned != 0) {
    close(pipe_ends[0]);
    return std::nullopt;
  }
  std::optional<std::string> answer = read_answer(pipe_ends[0]);
  close(pipe_ends[0]);
  if (!answer) {
    // Killed before the wait, which would otherwise block on a hanging helper.
    kill(child, SIGKILL);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A timeout or crash becomes an empty text, a different answer from not having started.
  if (!answer || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return std::string{};
  }
  while (!answer->empty() && (answer->back() == '\n' || answer->back() == '\r')) {
    answer->pop_back();
  }
  return answer;
}

} // namespace inkvoyage::platform::gtk
