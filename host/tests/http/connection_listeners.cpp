#include "connection_listeners.hpp"

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace inkvoyage::http::testing {
namespace {

socklen_t socket_address(const std::string &address, int port, sockaddr_storage &storage) {
  storage = {};
  if (address.find(':') != std::string::npos) {
    auto *in6 = reinterpret_cast<sockaddr_in6 *>(&storage);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET6, address.c_str(), &in6->sin6_addr);
    return sizeof *in6;
  }
  auto *in4 = reinterpret_cast<sockaddr_in *>(&storage);
  in4->sin_family = AF_INET;
  in4->sin_port = htons(static_cast<uint16_t>(port));
  ::inet_pton(AF_INET, address.c_str(), &in4->sin_addr);
  return sizeof *in4;
}

// A listening socket on `address`:`port` (the port it got written back), or -1 with the reason.
int listen_on(const std::string &address, int &port, std::string &reason) {
  sockaddr_storage storage{};
  socklen_t length = socket_address(address, port, storage);
  const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    reason = std::strerror(errno);
    return -1;
  }
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (::bind(fd, reinterpret_cast<sockaddr *>(&storage), length) != 0 || ::listen(fd, 16) != 0) {
    reason = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  ::getsockname(fd, reinterpret_cast<sockaddr *>(&storage), &length);
  port = ntohs(storage.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6 *>(&storage)->sin6_port
                                             : reinterpret_cast<sockaddr_in *>(&storage)->sin_port);
  return fd;
}

} // namespace

ConnectionListeners::ConnectionListeners(const std::vector<std::pair<std::string, int>> &where) {
  for (const auto &[address, port] : where) {
    auto listener = std::make_unique<Listener>();
    listener->address = address;
    listener->port = port;
    listener->fd = listen_on(address, listener->port, listener->unavailable);
    listeners_.push_back(std::move(listener));
  }
  if (::pipe2(wake_, O_CLOEXEC) == 0) {
    thread_ = std::thread([this] { run(); });
  }
}

ConnectionListeners::~ConnectionListeners() {
  if (thread_.joinable()) {
    (void)::write(wake_[1], "x", 1);
    thread_.join();
  }
  for (int fd : wake_) {
    if (fd >= 0) {
      ::close(fd);
    }
  }
  for (auto &listener : listeners_) {
    if (listener->fd >= 0) {
      ::close(listener->fd);
    }
  }
}

void ConnectionListeners::run() {
  std::vector<pollfd> fds;
  fds.push_back({wake_[0], POLLIN, 0});
  for (auto &listener : listeners_) {
    fds.push_back({listener->fd, POLLIN, 0}); // a negative fd is skipped by poll
  }
  for (;;) {
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      return;
    }
    if ((fds[0].revents & POLLIN) != 0) {
      return;
    }
    for (std::size_t i = 1; i < fds.size(); ++i) {
      if ((fds[i].revents & POLLIN) == 0) {
        continue;
      }
      const int client = ::accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) {
        ++listeners_[i - 1]->accepted;
        ::close(client);
      }
    }
  }
}

bool connect_once(const std::string &address, int port) {
  sockaddr_storage storage{};
  const socklen_t length = socket_address(address, port, storage);
  const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&storage), length) == 0;
  if (fd >= 0) {
    ::close(fd);
  }
  return ok;
}

std::string ConnectionListeners::connections() const {
  std::string seen;
  for (const auto &listener : listeners_) {
    if (listener->accepted > 0) {
      seen += (seen.empty() ? "" : ", ") + listener->address + ":" +
              std::to_string(listener->port) + " saw " + std::to_string(listener->accepted);
    }
  }
  return seen;
}

} // namespace inkvoyage::http::testing
