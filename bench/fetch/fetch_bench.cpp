// Fetches one captured page from the fixture site three ways and prints the medians and ratios:
// through the HTTP facility (fetch, send, base64 pieces until the end marker, decoded and joined
// into one string), with libcurl directly in this process, and with the curl program.
//
// usage: fetch_bench --site URL --ca FILE --path PATH --bytes N [--runs N]

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <curl/curl.h>
#include <unistd.h>

#include "http/http_facility.hpp"

using namespace inkvoyage;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// Stands in for the app's main thread: tasks may be posted from any thread, but they run one at a
// time on the thread that called run_until.
struct Queue {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::function<void()>> tasks;

  // The returned function keeps a pointer to this Queue, so the Queue must stay at its address and
  // outlive whatever still posts through it.
  MainThreadPoster poster() {
    return [this](std::function<void()> task) {
      {
        std::lock_guard guard(mutex);
        tasks.push_back(std::move(task));
      }
      ready.notify_one();
    };
  }
  // The condition is tested before each task and never during a wait, so it should depend on state
  // that the tasks themselves change. If it already holds, the call returns at once and leaves
  // queued tasks for the next call.
  void run_until(const std::function<bool()> &done) {
    while (!done()) {
      std::unique_lock guard(mutex);
      ready.wait(guard, [&] { return !tasks.empty(); });
      auto task = std::move(tasks.front());
      tasks.pop_front();
      // The lock is released before the task runs, because a task that posts another one would
      // otherwise deadlock on the same mutex.
      guard.unlock();
      task();
    }
  }
};

// Decodes until the first character outside the alphabet, which is how '=' padding ends the text.
// For "TQ==", T is 19 and Q is 16, so the buffer holds 19 * 64 + 16 = 1232 with 12 bits; shifting
// right by 4 gives 77, 'M', and the 4 left-over bits are dropped.
std::string base64_decode(const std::string &text) {
  // Filled by the first call, which falls in the warm-up, so the timed runs don't pay for it.
  static int table[256];
  static bool filled = false;
  if (!filled) {
    std::fill(std::begin(table), std::end(table), -1);
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (size_t i = 0; i < alphabet.size(); ++i) {
      table[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
    }
    filled = true;
  }
  std::string out;
  out.reserve(text.size() / 4 * 3);
  unsigned buffer = 0;
  int bits = 0;
  for (char c : text) {
    const int value = table[static_cast<unsigned char>(c)];
    if (value < 0) {
      break;
    }
    // Old bits may shift out at the top: at most 12 low bits are still needed here, and the mask
    // below discards those already written.
    buffer = (buffer << 6U) | static_cast<unsigned>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> static_cast<unsigned>(bits)) & 0xFFU));
    }
  }
  return out;
}

class FacilityClient {
public:
  FacilityClient(const std::string &site, const std::string &ca) {
    // The process id in the folder name keeps concurrent runs from sharing a cookie jar.
    const auto jar = std::filesystem::temp_directory_path() /
                     ("inkvoyage-fetch-bench-" + std::to_string(::getpid())) / ".cookies";
    auto created = http::HttpFacility::create(http::HttpConfig{site, "inkvoyage://app", jar, ca},
                                              queue_.poster());
    if (!created.ok()) {
      std::fprintf(stderr, "%s\n", created.error().c_str());
      std::exit(1);
    }
    facility_ = std::move(*created);
    for (auto &command : facility_->commands()) {
      handlers_[command.name] = command.handler;
    }
  }

  // Turns an asynchronous command into a blocking one. The reply writes to a local variable by
  // reference, which is sound because the function stays here until a reply has arrived. A failed
  // command ends the whole benchmark, and an unknown name throws from at().
  json call(const std::string &name, const json &args) {
    std::optional<Result<json>> outcome;
    handlers_.at(name)(args, [&](Result<json> result) { outcome = std::move(result); });
    queue_.run_until([&] { return outcome.has_value(); });
    if (!outcome->ok()) {
      std::fprintf(stderr, "%s failed: %s\n", name.c_str(), outcome->error().c_str());
      std::exit(1);
    }
    return outcome->value();
  }

  // Chains three commands: the id from http_fetch goes to http_send, whose response carries
  // another id for reading the body.
  std::string get(const std::string &url, size_t *pieces) {
    const json headers = json::array({json::array({"Accept", "text/html"})});
    const auto request =
        call("http_fetch", {{"method", "GET"}, {"url", url}, {"headers", headers}});
    const auto response = call("http_send", {{"rid", request}});
    const auto body = response.at("rid");
    std::string text;
    *pieces = 0;
    for (;;) {
      std::string bytes = base64_decode(call("http_read_body", {{"rid", body}}).get<std::string>());
      // A lone byte 1 marks the end. Other replies carry one extra byte after their data, removed
      // below, so a piece holding a single data byte arrives as two bytes and can't be mistaken
      // for the marker.
      if (bytes.size() == 1 && bytes[0] == '\x01') {
        return text;
      }
      bytes.pop_back();
      text += bytes;
      ++*pieces;
    }
  }

private:
  // Declared before facility_ so that it is destroyed after it, since the facility holds a poster
  // pointing here.
  Queue queue_;
  std::unique_ptr<http::HttpFacility> facility_;
  std::map<std::string, CommandHandler> handlers_;
};

// Returning a count other than the one received would make libcurl abort the transfer.
size_t append(char *data, size_t size, size_t count, void *user) {
  static_cast<std::string *>(user)->append(data, size * count);
  return size * count;
}

// The caller passes the same handle each time so that libcurl can reuse its open connection.
std::string libcurl_get(CURL *easy, const std::string &url, const std::string &ca) {
  std::string text;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_CAINFO, ca.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &append);
  // Points at this call's local string, so it must be set again before every transfer.
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &text);
  if (curl_easy_perform(easy) != CURLE_OK) {
    std::fprintf(stderr, "libcurl failed\n");
    std::exit(1);
  }
  return text;
}

// The time includes starting a shell and the program. The body is discarded, so success is judged
// by exit status alone.
void curl_program_get(const std::string &url, const std::string &ca) {
  const std::string command = "curl -sS --fail -o /dev/null --cacert '" + ca + "' '" + url + "'";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "curl failed\n");
    std::exit(1);
  }
}

// Sorts its own copy and needs at least one value. For 4, 1, 3, 2 it averages the middle pair, 2
// and 3, to 2.5.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

template <typename F> double time_once(F &&once) {
  const auto began = Clock::now();
  once();
  return std::chrono::duration<double, std::milli>(Clock::now() - began).count();
}

} // namespace

int main(int argc, char **argv) {
  std::string site;
  std::string ca;
  std::string path;
  size_t bytes = 0;
  int runs = 41;
  // Options are read in pairs; a last name without a value and unknown names are ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const std::string value = argv[i + 1];
    if (name == "--site") {
      site = value;
    } else if (name == "--ca") {
      ca = value;
    } else if (name == "--path") {
      path = value;
    } else if (name == "--bytes") {
      bytes = std::stoul(value);
    } else if (name == "--runs") {
      runs = std::stoi(value);
    }
  }
  if (site.empty() || ca.empty() || path.empty() || bytes == 0 || runs < 1) {
    std::fprintf(stderr,
                 "usage: fetch_bench --site URL --ca FILE --path PATH --bytes N [--runs N]\n");
    return 2;
  }
  const std::string url = site + path;
  curl_global_init(CURL_GLOBAL_DEFAULT);

  FacilityClient facility(site, ca);
  size_t pieces = 0;
  // Guards against timing a short or wrong page; the comparison is by size, not content.
  const auto check = [&](const std::string &text, const char *who) {
    if (text.size() != bytes) {
      std::fprintf(stderr, "%s read %zu bytes, expected %zu\n", who, text.size(), bytes);
      std::exit(1);
    }
  };
  CURL *easy = curl_easy_init();
  for (int i = 0; i < 3; ++i) { // warm up connections and caches
    check(facility.get(url, &pieces), "facility");
    check(libcurl_get(easy, url, ca), "libcurl");
  }

  // Interleaved, so that load from elsewhere on the machine falls on all three alike.
  std::vector<double> through_facility;
  std::vector<double> with_libcurl;
  std::vector<double> with_program;
  std::vector<double> paired_ratio;
  for (int i = 0; i < runs; ++i) {
    through_facility.push_back(time_once([&] { check(facility.get(url, &pieces), "facility"); }));
    with_libcurl.push_back(time_once([&] { check(libcurl_get(easy, url, ca), "libcurl"); }));
    with_program.push_back(time_once([&] { curl_program_get(url, ca); }));
    // Dividing within a round, say 12 ms by 10 ms for 1.2, cancels load that slowed both.
    paired_ratio.push_back(through_facility.back() / with_libcurl.back());
  }
  curl_easy_cleanup(easy);

  const double f = median(through_facility);
  const double l = median(with_libcurl);
  const double p = median(with_program);
  std::printf("page: %s (%zu bytes), %d runs each, median ms\n", path.c_str(), bytes, runs);
  // The extra read is the one that returned the end marker, which get() does not count.
  std::printf("  facility (fetch+send+%zu reads, base64 decoded, joined): %8.2f ms\n", pieces + 1,
              f);
  std::printf("  libcurl in-process, reused connection:                %8.2f ms\n", l);
  std::printf("  curl program, new process and connection:             %8.2f ms\n", p);
  std::printf("ratio facility / libcurl:      %.2f (median of paired runs %.2f)\n", f / l,
              median(paired_ratio));
  std::printf("ratio facility / curl program: %.2f\n", f / p);
  return 0;
}
