#include "http/proxy_step.hpp"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "http/proxy_choice.hpp"

namespace inkvoyage::http {

namespace {

using Answer = std::function<void(Result<std::string>)>;

// What curl waits for a connection when it is given no limit.
constexpr std::chrono::milliseconds curl_default_connect_limit{300000};

std::string late_text(const std::string &origin) {
  return "the system's proxy settings gave no answer for " + origin + " in time";
}

// The proxy and the connect limit's remainder on the handle. The proxy and its (empty) no_proxy
// list are always set, so curl never takes either from the environment on its own, past the
// system's settings. Through an HTTP proxy the request goes in a CONNECT tunnel, so the proxy
// sees only where it leads.
bool use_proxy(CURL *easy, const std::string &proxy, std::chrono::milliseconds left) {
  const long limit = std::max<long>(1, static_cast<long>(left.count()));
  return curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str()) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_NOPROXY, "") == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_HTTPPROXYTUNNEL, 1L) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limit) == CURLE_OK;
}

} // namespace

struct ProxyStep::State {
  struct Known {
    Result<std::string> proxy;
    Clock::time_point at;
  };
  struct Waiting {
    std::string origin;
    Clock::time_point deadline;
    Answer answer;
  };

  ProxyLookup lookup;
  std::chrono::milliseconds lifetime;
  std::mutex mutex;
  std::condition_variable changed;
  bool stopping = false;
  int answering = 0; // answers being given outside the lock by the step's threads
  std::map<std::string, Known> known;
  std::set<std::string> looking; // origins whose lookup is under way
  std::vector<Waiting> waiting;

  // With the lock held: the waiting answers for `origin` (or those whose deadline passed), taken
  // out so they can be called once the lock is let go.
  template <typename Pick> std::vector<Answer> take(Pick pick) {
    std::vector<Answer> taken;
    std::erase_if(waiting, [&](Waiting &entry) {
      if (!pick(entry)) {
        return false;
      }
      taken.push_back(std::move(entry.answer));
      return true;
    });
    return taken;
  }

  void answer_all(std::unique_lock<std::mutex> &lock, std::vector<Answer> answers,
                  const std::function<Result<std::string>(std::size_t)> &value) {
    if (answers.empty()) {
      return;
    }
    ++answering;
    lock.unlock();
    for (std::size_t i = 0; i < answers.size(); ++i) {
      answers[i](value(i));
    }
    lock.lock();
    --answering;
    changed.notify_all();
  }
};

namespace {

// On a thread of its own, which may outlive the step: a lookup that never ends holds only it.
void look_up(const std::shared_ptr<ProxyStep::State> &state, const std::string &origin) {
  // For an https address a browser hands its proxy settings only the origin as well.
  auto proxies = state->lookup(origin + "/");
  Result<std::string> proxy = proxies.ok() ? curl_proxy(*proxies) : Error{proxies.error()};
  std::unique_lock lock(state->mutex);
  state->looking.erase(origin);
  if (state->stopping) {
    return;
  }
  state->known.insert_or_assign(origin, ProxyStep::State::Known{proxy, ProxyStep::Clock::now()});
  auto answers = state->take([&](const auto &entry) { return entry.origin == origin; });
  state->answer_all(lock, std::move(answers), [&](std::size_t) { return proxy; });
}

// Answers each transfer whose connect limit passes before its lookup does. A lookup that late
// counts as failed for its origin until it answers or its failure is `lifetime` old.
void answer_late(const std::shared_ptr<ProxyStep::State> &state) {
  std::unique_lock lock(state->mutex);
  while (!state->stopping) {
    if (state->waiting.empty()) {
      state->changed.wait(lock);
      continue;
    }
    const auto first =
        std::min_element(state->waiting.begin(), state->waiting.end(),
                         [](const auto &a, const auto &b) { return a.deadline < b.deadline; });
    const auto deadline = first->deadline;
    if (ProxyStep::Clock::now() < deadline) {
      state->changed.wait_until(lock, deadline);
      continue;
    }
    const auto now = ProxyStep::Clock::now();
    std::vector<std::string> origins;
    auto answers = state->take([&](const auto &entry) {
      if (entry.deadline > now) {
        return false;
      }
      origins.push_back(entry.origin);
      return true;
    });
    for (const std::string &origin : origins) {
      if (state->looking.contains(origin)) {
        state->known.insert_or_assign(origin,
                                      ProxyStep::State::Known{Error{late_text(origin)}, now});
      }
    }
    state->answer_all(lock, std::move(answers),
                      [&](std::size_t i) { return Error{late_text(origins[i])}; });
  }
}

} // namespace

ProxyStep::ProxyStep(ProxyLookup lookup, std::chrono::milliseconds lifetime)
    : state_(std::make_shared<State>()) {
  state_->lookup = std::move(lookup);
  state_->lifetime = lifetime;
  if (state_->lookup) {
    timer_ = std::thread([state = state_] { answer_late(state); });
  }
}

ProxyStep::~ProxyStep() {
  std::vector<State::Waiting> dropped;
  {
    std::lock_guard guard(state_->mutex);
    state_->stopping = true;
    dropped.swap(state_->waiting);
  }
  state_->changed.notify_all();
  if (timer_.joinable()) {
    timer_.join();
  }
  std::unique_lock lock(state_->mutex);
  state_->changed.wait(lock, [this] { return state_->answering == 0; });
}

void ProxyStep::prepare(CURL *easy, const std::string &origin,
                        std::chrono::milliseconds connect_limit, Done done) {
  const auto limit = connect_limit.count() > 0 ? connect_limit : curl_default_connect_limit;
  const auto deadline = Clock::now() + limit;
  Answer answer = [easy, deadline, done = std::move(done)](Result<std::string> proxy) {
    if (!proxy.ok()) {
      return done(Error{proxy.error()});
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (!use_proxy(easy, *proxy, left)) {
      return done(Error{"cannot set the proxy " + *proxy});
    }
    done(!proxy->empty());
  };
  if (!state_->lookup) {
    return answer(std::string());
  }

  std::unique_lock lock(state_->mutex);
  if (auto found = state_->known.find(origin);
      found != state_->known.end() && Clock::now() - found->second.at < state_->lifetime) {
    Result<std::string> proxy = found->second.proxy;
    lock.unlock();
    return answer(std::move(proxy));
  }
  state_->waiting.push_back({origin, deadline, std::move(answer)});
  state_->changed.notify_all();
  if (!state_->looking.insert(origin).second) {
    return; // its lookup is under way: the answer serves every transfer waiting for it
  }
  try {
    std::thread([state = state_, origin] { look_up(state, origin); }).detach();
  } catch (const std::system_error &error) {
    state_->looking.erase(origin);
    auto answers = state_->take([&](const auto &entry) { return entry.origin == origin; });
    lock.unlock();
    for (auto &waiting : answers) {
      waiting(Error{std::string("cannot look the proxy up: ") + error.what()});
    }
  }
}

} // namespace inkvoyage::http
