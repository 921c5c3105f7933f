#pragma once
// Looks proxies up on a thread of its own, so a slow answer (a PAC script, a desktop service)
// holds up only the requests that wait for it, never the transfers already running. Answers are
// kept for a short while per origin: the settings rarely change, and without the cache every
// request and every burst of them would wait for a fresh lookup; a change still takes effect
// within `lifetime`.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "http/proxy_choice.hpp"
#include "result.hpp"

namespace inkvoyage::http {

class ProxyLookups {
public:
  // The proxy for a request, as curl takes it ("" for direct), or why there is none.
  using Done = std::function<void(Result<std::string>)>;

  // An empty `lookup` means no system settings: every answer is direct, at once.
  ProxyLookups(ProxyLookup lookup, std::chrono::milliseconds lifetime);
  ~ProxyLookups(); // waits for a lookup under way; answers nothing still queued
  ProxyLookups(const ProxyLookups &) = delete;
  ProxyLookups &operator=(const ProxyLookups &) = delete;

  // Calls `done` with the proxy for `origin` (scheme://host:port): at once on this thread when
  // the answer is known, else later on the lookup thread. Requests for the same origin that
  // arrive while it is looked up share the one lookup.
  void find(const std::string &origin, Done done);

private:
  struct Known {
    Result<std::string> proxy;
    std::chrono::steady_clock::time_point at;
  };
  void run();

  ProxyLookup lookup_;
  std::chrono::milliseconds lifetime_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::map<std::string, Known> known_;
  std::map<std::string, std::vector<Done>> waiting_;
  std::deque<std::string> queue_;
  std::thread thread_;
};

} // namespace inkvoyage::http
