#pragma once
// Drives the HTTP facility the way the bridge does: calls go to the command handlers on this
// (the "main") thread, and replies completed on the worker arrive through a posted-task queue
// that the test drains.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "http/http_facility.hpp"

namespace inkvoyage::http::testing {

using nlohmann::json;
using namespace std::chrono_literals;

struct FixtureSite {
  std::string url; // https://127.0.0.1:PORT/
  int port = 0;
  std::filesystem::path dir;
  std::string ca_file;
  std::filesystem::path log_file;
};

// The site started by the ctest fixture (from the environment ctest sets).
FixtureSite fixture_site();
// Requests the site has logged, oldest first (method, path, headers, rawHeaders).
std::vector<json> access_log(const FixtureSite &site);
void clear_access_log(const FixtureSite &site);

std::string base64_decode(const std::string &text);
// The query knob that makes the site answer with exactly `bytes` and close the connection.
std::string raw_answer(const std::string &bytes);
std::filesystem::path fresh_directory();
// A loopback port nothing listens on (bound for a moment to find one, then let go).
int unused_port();
std::string read_file(const std::filesystem::path &path);

struct QueueState {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::function<void()>> tasks;
};

class MainQueue {
public:
  MainThreadPoster poster();
  // Runs posted tasks until `done` holds or `limit` passes; true when `done` held.
  bool run_until(const std::function<bool()> &done, std::chrono::milliseconds limit = 20s);
  // Runs whatever is posted during `span`.
  void run_for(std::chrono::milliseconds span);

private:
  std::shared_ptr<QueueState> state_ = std::make_shared<QueueState>();
};

using Outcome = std::shared_ptr<std::optional<Result<json>>>;

struct Response {
  long status = 0;
  std::string status_text;
  std::string url;
  json headers;
  std::uint64_t body = 0;
  // The value of the first header named `name` (lower case), or empty.
  [[nodiscard]] std::string header(const std::string &name) const;
};

// The product's tuning with the build's stall limit, as the application hands it over.
HttpTuning build_tuning();

class Client {
public:
  explicit Client(const HttpConfig &config, HttpTuning tuning = build_tuning());
  ~Client();

  // Starts a call; the outcome fills in once the reply arrives.
  Outcome start(const std::string &command, const json &args);
  // Runs the main queue until the outcome is there (or fails the test after `limit`).
  Result<json> wait(const Outcome &outcome, std::chrono::milliseconds limit = 20s);
  Result<json> call(const std::string &command, const json &args);

  static json browser_headers();
  Result<std::uint64_t> fetch(const std::string &url, json headers = browser_headers(),
                              const std::string &method = "GET");
  Result<Response> send(std::uint64_t request);
  Result<Response> get(const std::string &url, json headers = browser_headers());
  // One read: the piece without its marker, or nullopt for the end marker.
  Result<std::optional<std::string>> read(std::uint64_t body);
  Result<std::string> read_all(std::uint64_t body);
  // GET and read the whole body.
  Result<std::string> text(const std::string &url, json headers = browser_headers());

  MainQueue &queue() { return queue_; }
  HttpFacility &facility() { return *facility_; }

private:
  MainQueue queue_;
  std::unique_ptr<HttpFacility> facility_;
  std::vector<Command> commands_;
};

// A configuration for the fixture site with a cookie jar in a fresh folder.
HttpConfig site_config(const FixtureSite &site);

} // namespace inkvoyage::http::testing
