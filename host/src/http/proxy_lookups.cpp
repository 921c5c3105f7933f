/*
 * Answers from a per-origin cache or through one worker thread, which runs lookups one after
 * another. find() files a callback under its origin and run() later calls those filed by the time
 * the answer arrives. mutex_ guards the cache, queue, waiting callbacks and stop flag, and is
 * released before callbacks run.
 */
#include "http/proxy_lookups.hpp"

namespace inkvoyage::http {

ProxyLookups::ProxyLookups(ProxyLookup lookup, std::chrono::milliseconds lifetime)
    : lookup_(std::move(lookup)), lifetime_(lifetime) {
  if (lookup_) {
    thread_ = std::thread([this] { run(); });
  }
}

ProxyLookups::~ProxyLookups() {
  {
    std::lock_guard guard(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) {
    thread_.join();
  }
}

void ProxyLookups::find(const std::string &origin, Done done) {
  if (!lookup_) {
    done(std::string());
    return;
  }
  std::unique_lock guard(mutex_);
  if (auto found = known_.find(origin);
      found != known_.end() && std::chrono::steady_clock::now() - found->second.at < lifetime_) {
    Result<std::string> proxy = found->second.proxy;
    guard.unlock();
    done(std::move(proxy));
    return;
  }
  auto &waiting = waiting_[origin];
  waiting.push_back(std::move(done));
  // A longer list means the origin is already queued or being looked up, as run() erases the entry
  // only once it has an answer.
  if (waiting.size() == 1) {
    queue_.push_back(origin);
    wake_.notify_one();
  }
}

void ProxyLookups::run() {
  for (;;) {
    std::unique_lock guard(mutex_);
    wake_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) {
      return;
    }
    const std::string origin = std::move(queue_.front());
    queue_.pop_front();
    guard.unlock();

    // For an https address a browser hands its proxy settings only the origin as well.
    auto proxies = lookup_(origin + "/");
    Result<std::string> proxy = proxies.ok() ? curl_proxy(*proxies) : Error{proxies.error()};

    guard.lock();
    // A failure reaches those waiting but is not kept, so the next find() starts a new lookup.
    if (proxy.ok()) {
      known_.insert_or_assign(origin, Known{proxy, std::chrono::steady_clock::now()});
    }
    std::vector<Done> waiting = std::move(waiting_[origin]);
    waiting_.erase(origin);
    guard.unlock();
    for (auto &done : waiting) {
      done(proxy);
    }
  }
}

} // namespace inkvoyage::http
