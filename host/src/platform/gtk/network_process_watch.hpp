#pragma once
// Notices when the engine's network process ends. The engine has no notice of its own for that:
// it starts a new network process by itself and the page goes on loading through it, but what was
// handed to the old one at start (a certificate a test build trusts) has to be handed over again.

#include <functional>

#include <glib.h>

namespace inkvoyage::platform::gtk {

class NetworkProcessWatch {
public:
  explicit NetworkProcessWatch(std::function<void()> ended) : ended_(std::move(ended)) {}
  ~NetworkProcessWatch() { stop(); }
  NetworkProcessWatch(const NetworkProcessWatch &) = delete;
  NetworkProcessWatch &operator=(const NetworkProcessWatch &) = delete;

  /**
   * Watches the network process, from the moment there is one (the engine starts it with the
   * first load), unless one is watched already; `ended` runs when it ends, after which `arm` may
   * be called again for the next. Without a way to watch a process (a kernel older than 5.3),
   * nothing happens.
   */
  void arm();

private:
  static gboolean on_exit(gint fd, GIOCondition, gpointer self);
  static gboolean on_retry(gpointer self);
  bool watch_now();
  void stop();

  std::function<void()> ended_;
  int pidfd_ = -1;
  guint source_ = 0;
  guint retry_ = 0;
  int tries_left_ = 0;
};

} // namespace inkvoyage::platform::gtk
