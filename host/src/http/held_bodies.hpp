#pragma once
// The response bodies handed to the interface and not yet read to their end, by body id.
//
// A body the interface drops without cancelling it (a reload during a read, a reply lost on the
// way) must not keep its transfer, its paused socket and its buffer for the whole run: a body
// nobody has read for `unread_limit` is released, and so is, once more than `max_open` are held,
// one unread for `idle_grace`, oldest first. A body with a read waiting for data is being read
// and never released. Released ids are remembered for a while, so a late read can say what
// happened to its body.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace inkvoyage::http {

struct HeldBodyLimits {
  std::size_t max_open = 0;
  std::chrono::milliseconds idle_grace{0};
  std::chrono::milliseconds unread_limit{0};
};

template <typename Body> class HeldBodies {
public:
  using Clock = std::chrono::steady_clock;

  explicit HeldBodies(HeldBodyLimits limits) : limits_(limits) {}

  void add(std::uint64_t id, std::shared_ptr<Body> body, Clock::time_point now) {
    held_.insert_or_assign(id, Entry{std::move(body), now});
  }

  // The body, counted as read at `now`; null when none is held under `id`.
  std::shared_ptr<Body> touch(std::uint64_t id, Clock::time_point now) {
    auto found = held_.find(id);
    if (found == held_.end()) {
      return nullptr;
    }
    found->second.touched = now;
    return found->second.body;
  }

  // Lets go of a body that ended or was cancelled; null when none is held under `id`.
  std::shared_ptr<Body> take(std::uint64_t id) {
    auto found = held_.find(id);
    if (found == held_.end()) {
      return nullptr;
    }
    std::shared_ptr<Body> body = std::move(found->second.body);
    held_.erase(found);
    return body;
  }

  [[nodiscard]] bool was_released(std::uint64_t id) const {
    return std::find(released_.begin(), released_.end(), id) != released_.end();
  }

  [[nodiscard]] std::size_t size() const { return held_.size(); }

  // Releases what has gone unread too long and returns it, so its transfer can be ended.
  // `reading(body)` tells a body with a read waiting for data.
  template <typename Reading>
  std::vector<std::shared_ptr<Body>> release_unread(Clock::time_point now, Reading reading) {
    std::vector<std::shared_ptr<Body>> released;
    const auto unread_since = [&](std::chrono::milliseconds span) {
      std::vector<std::uint64_t> ids;
      for (const auto &[id, entry] : held_) {
        if (!reading(*entry.body) && now - entry.touched >= span) {
          ids.push_back(id);
        }
      }
      // Oldest first; ids are given in order, so equal times still release the older body first.
      std::sort(ids.begin(), ids.end(), [this](std::uint64_t a, std::uint64_t b) {
        const auto &first = held_.at(a);
        const auto &second = held_.at(b);
        return first.touched != second.touched ? first.touched < second.touched : a < b;
      });
      return ids;
    };
    for (const std::uint64_t id : unread_since(limits_.unread_limit)) {
      released.push_back(release(id));
    }
    if (held_.size() > limits_.max_open) {
      for (const std::uint64_t id : unread_since(limits_.idle_grace)) {
        if (held_.size() <= limits_.max_open) {
          break;
        }
        released.push_back(release(id));
      }
    }
    return released;
  }

  // Empties the registry, handing every body back (when the client stops).
  std::vector<std::shared_ptr<Body>> take_all() {
    std::vector<std::shared_ptr<Body>> all;
    all.reserve(held_.size());
    for (auto &[id, entry] : held_) {
      all.push_back(std::move(entry.body));
    }
    held_.clear();
    return all;
  }

private:
  struct Entry {
    std::shared_ptr<Body> body;
    Clock::time_point touched; // handed over or last read
  };

  std::shared_ptr<Body> release(std::uint64_t id) {
    released_.push_back(id);
    if (released_.size() > max_remembered) {
      released_.pop_front();
    }
    return take(id);
  }

  static constexpr std::size_t max_remembered = 64;
  HeldBodyLimits limits_;
  std::unordered_map<std::uint64_t, Entry> held_;
  std::deque<std::uint64_t> released_; // oldest first
};

} // namespace inkvoyage::http
