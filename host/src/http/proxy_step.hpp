#pragma once
// The step before a transfer starts: the system's proxy for it, found on threads of the step's
// own, within the transfer's connect limit, then set on its curl handle.
//
// A lookup may take long or never end (a PAC script, a WPAD fetch, a stuck desktop service), so
// it holds up only the transfers that wait for it, never those already running, and a transfer
// waits no longer than its connect limit. Answers, failures included, are kept for a short while
// per origin: the settings rarely change, and without that every request would wait for (or
// fail on) a fresh lookup; a change still takes effect within `lifetime`.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <curl/curl.h>

#include "proxy_lookup.hpp"
#include "result.hpp"

namespace inkvoyage::http {

class ProxyStep {
public:
  using Clock = std::chrono::steady_clock;
  // Whether the transfer goes through a proxy, or why no proxy could be found for it in time.
  using Done = std::function<void(Result<bool>)>;

  // An empty `lookup` means no system settings: every transfer goes direct, at once.
  ProxyStep(ProxyLookup lookup, std::chrono::milliseconds lifetime);
  // Answers nothing still waiting, and returns without waiting for a lookup under way.
  ~ProxyStep();
  ProxyStep(const ProxyStep &) = delete;
  ProxyStep &operator=(const ProxyStep &) = delete;

  // Finds the proxy for `origin` (scheme://host:port), sets it on `easy` with what is left of
  // `connect_limit` (0: curl's own default) as its connect limit, and calls `done` once: at once
  // on this thread when the answer is known, else later on one of the step's threads, by the end
  // of the connect limit. No other thread may touch `easy` until `done` runs.
  void prepare(CURL *easy, const std::string &origin, std::chrono::milliseconds connect_limit,
               Done done);

  struct State;

private:
  std::shared_ptr<State> state_; // shared with lookups, which may outlive the step
  std::thread timer_;            // answers the transfers whose limit passes first
};

} // namespace inkvoyage::http
