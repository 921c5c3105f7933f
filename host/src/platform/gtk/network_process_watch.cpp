#include "platform/gtk/network_process_watch.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <glib-unix.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace inkvoyage::platform::gtk {

namespace {

constexpr const char *network_program = "WebKitNetworkProcess";

// The parent of `pid`, read from /proc/<pid>/stat: the command name may hold spaces and
// parentheses, so the fields are read after its last ')'.
std::optional<pid_t> parent_of(const std::filesystem::path &process) {
  std::ifstream in(process / "stat");
  const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t end = stat.rfind(')');
  if (end == std::string::npos || end + 4 > stat.size()) {
    return std::nullopt;
  }
  // ") S 1234 ..." : state, then the parent.
  const std::size_t start = stat.find(' ', end + 2);
  if (start == std::string::npos) {
    return std::nullopt;
  }
  return static_cast<pid_t>(std::strtol(stat.c_str() + start + 1, nullptr, 10));
}

// This process's network process: a descendant (the engine may start it through a sandbox
// launcher) running the engine's network program.
std::optional<pid_t> find_network_process() {
  std::map<pid_t, std::vector<pid_t>> children;
  std::error_code error;
  for (const auto &entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    if (const std::optional<pid_t> parent = parent_of(entry.path())) {
      children[*parent].push_back(static_cast<pid_t>(std::stol(name)));
    }
  }
  std::vector<pid_t> queue{::getpid()};
  while (!queue.empty()) {
    const pid_t next = queue.back();
    queue.pop_back();
    for (const pid_t child : children[next]) {
      const std::filesystem::path program =
          std::filesystem::read_symlink("/proc/" + std::to_string(child) + "/exe", error);
      if (!error && program.filename() == network_program) {
        return child;
      }
      queue.push_back(child);
    }
  }
  return std::nullopt;
}

} // namespace

// Looked for twice a second for a minute at most: a process starts well within that.
constexpr guint retry_ms = 500;
constexpr int tries = 120;
constexpr guint engine_notices_ms = 200;

void NetworkProcessWatch::arm() {
  if (source_ != 0 || retry_ != 0 || watch_now()) {
    return;
  }
  tries_left_ = tries;
  retry_ = g_timeout_add(retry_ms, &NetworkProcessWatch::on_retry, this);
}

gboolean NetworkProcessWatch::on_retry(gpointer self) {
  auto *watch = static_cast<NetworkProcessWatch *>(self);
  if (watch->watch_now() || --watch->tries_left_ <= 0) {
    watch->retry_ = 0;
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

bool NetworkProcessWatch::watch_now() {
  const std::optional<pid_t> network = find_network_process();
  if (!network) {
    return false;
  }
  // Through syscall(): Debian 12's header declares pidfd_open without C linkage.
  pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, *network, 0));
  if (pidfd_ < 0) {
    // Found, but it cannot be watched: looking again would not change that.
    return true;
  }
  source_ = g_unix_fd_add(pidfd_, G_IO_IN, &NetworkProcessWatch::on_exit, this);
  return true;
}

gboolean NetworkProcessWatch::on_exit(gint, GIOCondition, gpointer self) {
  auto *watch = static_cast<NetworkProcessWatch *>(self);
  // The source ends with this call; the descriptor with it.
  watch->source_ = 0;
  ::close(watch->pidfd_);
  watch->pidfd_ = -1;
  // The engine learns of the end from its own connection, which may be read after this notice:
  // what is handed to the engine before then goes to the process that has ended.
  watch->retry_ = g_timeout_add(
      engine_notices_ms,
      [](gpointer data) -> gboolean {
        auto *ended = static_cast<NetworkProcessWatch *>(data);
        ended->retry_ = 0;
        ended->ended_();
        return G_SOURCE_REMOVE;
      },
      watch);
  return G_SOURCE_REMOVE;
}

void NetworkProcessWatch::stop() {
  if (retry_ != 0) {
    g_source_remove(retry_);
    retry_ = 0;
  }
  if (source_ != 0) {
    g_source_remove(source_);
    source_ = 0;
  }
  if (pidfd_ >= 0) {
    ::close(pidfd_);
    pidfd_ = -1;
  }
}

} // namespace inkvoyage::platform::gtk
