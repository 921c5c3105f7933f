#include "facility_harness.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app_config.hpp"
#include "http/base64.hpp"

namespace inkvoyage::http::testing {

FixtureSite fixture_site() {
  // The build names the site that ctest's fixture starts before these tests run.
  FixtureSite site;
  site.url = HTTP_TEST_SITE;
  const std::filesystem::path dir = HTTP_TEST_SITE_DIR;
  const auto colon = site.url.rfind(':');
  site.port = std::atoi(site.url.c_str() + colon + 1);
  site.dir = dir;
  site.ca_file = (site.dir / "ca.pem").string();
  site.log_file = site.dir / "access.log";
  return site;
}

std::vector<json> access_log(const FixtureSite &site) {
  std::vector<json> entries;
  std::ifstream in(site.log_file);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty()) {
      entries.push_back(json::parse(line));
    }
  }
  return entries;
}

void clear_access_log(const FixtureSite &site) { std::ofstream(site.log_file, std::ios::trunc); }

std::string base64_decode(const std::string &text) {
  static const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') {
      break;
    }
    const auto value = alphabet.find(c);
    if (value == std::string::npos) {
      ADD_FAILURE() << "not base64: " << text.substr(0, 80);
      return out;
    }
    buffer = (buffer << 6U) | static_cast<unsigned>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> static_cast<unsigned>(bits)) & 0xFFU));
    }
  }
  return out;
}

std::string raw_answer(const std::string &bytes) {
  std::string text = base64_encode(bytes);
  for (char &c : text) {
    c = c == '+' ? '-' : c == '/' ? '_' : c;
  }
  while (!text.empty() && text.back() == '=') {
    text.pop_back();
  }
  return "raw=" + text;
}

std::filesystem::path fresh_directory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "inkvoyage-http-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed";
  }
  return pattern;
}

std::string read_file(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

MainThreadPoster MainQueue::poster() {
  return [state = state_](std::function<void()> task) {
    {
      std::lock_guard guard(state->mutex);
      state->tasks.push_back(std::move(task));
    }
    state->ready.notify_one();
  };
}

bool MainQueue::run_until(const std::function<bool()> &done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    std::unique_lock guard(state_->mutex);
    if (!state_->ready.wait_until(guard, deadline, [&] { return !state_->tasks.empty(); })) {
      return done();
    }
    auto task = std::move(state_->tasks.front());
    state_->tasks.pop_front();
    guard.unlock();
    task();
  }
  return true;
}

void MainQueue::run_for(std::chrono::milliseconds span) {
  run_until([] { return false; }, span);
}

std::string Response::header(const std::string &name) const {
  for (const auto &pair : headers) {
    if (pair[0] == name) {
      return pair[1];
    }
  }
  return "";
}

HttpTuning build_tuning() {
  HttpTuning tuning;
  tuning.stall = {config::stall_bytes_per_second, config::stall_seconds};
  return tuning;
}

Client::Client(const HttpConfig &config, HttpTuning tuning) {
  auto created = HttpFacility::create(config, queue_.poster(), tuning);
  if (!created.ok()) {
    ADD_FAILURE() << created.error();
    return;
  }
  facility_ = std::move(*created);
  commands_ = facility_->commands();
}

Client::~Client() {
  facility_.reset();
  queue_.run_for(0ms);
}

Outcome Client::start(const std::string &command, const json &args) {
  auto outcome = std::make_shared<std::optional<Result<json>>>();
  for (const auto &entry : commands_) {
    if (entry.name == command) {
      EXPECT_EQ(entry.permission, Permission::permission_set) << command;
      entry.handler(args, [outcome, command](Result<json> result) {
        EXPECT_FALSE(outcome->has_value()) << command << " replied twice";
        *outcome = std::move(result);
      });
      return outcome;
    }
  }
  ADD_FAILURE() << "no command " << command;
  *outcome = Error{"no command"};
  return outcome;
}

Result<json> Client::wait(const Outcome &outcome, std::chrono::milliseconds limit) {
  if (!queue_.run_until([&] { return outcome->has_value(); }, limit)) {
    ADD_FAILURE() << "no reply within " << limit.count() << " ms";
    return Error{"no reply"};
  }
  return **outcome;
}

Result<json> Client::call(const std::string &command, const json &args) {
  return wait(start(command, args));
}

json Client::browser_headers() {
  return json::array({
      {"User-Agent", "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, "
                     "like Gecko) Chrome/120.0.0.0 Safari/537.36"},
      {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
      {"Accept-Language", "en-US,en;q=0.9"},
  });
}

Result<std::uint64_t> Client::fetch(const std::string &url, json headers,
                                    const std::string &method) {
  auto reply = call("http_fetch", {{"method", method},
                                   {"url", url},
                                   {"headers", std::move(headers)},
                                   {"connectTimeout", 25000}});
  if (!reply.ok()) {
    return Error{reply.error()};
  }
  return reply->get<std::uint64_t>();
}

Result<Response> Client::send(std::uint64_t request) {
  auto reply = call("http_send", {{"rid", request}});
  if (!reply.ok()) {
    return Error{reply.error()};
  }
  const json &r = *reply;
  return Response{r.at("status").get<long>(), r.at("statusText").get<std::string>(),
                  r.at("url").get<std::string>(), r.at("headers"),
                  r.at("rid").get<std::uint64_t>()};
}

Result<Response> Client::get(const std::string &url, json headers) {
  auto request = fetch(url, std::move(headers));
  if (!request.ok()) {
    return Error{request.error()};
  }
  return send(*request);
}

Result<std::optional<std::string>> Client::read(std::uint64_t body) {
  auto reply = call("http_read_body", {{"rid", body}});
  if (!reply.ok()) {
    return Error{reply.error()};
  }
  std::string bytes = base64_decode(reply->get<std::string>());
  if (bytes == std::string(1, '\x01')) {
    return std::optional<std::string>{};
  }
  if (bytes.empty() || bytes.back() != '\0') {
    ADD_FAILURE() << "a body piece without its marker byte";
    return Error{"bad piece"};
  }
  bytes.pop_back();
  EXPECT_FALSE(bytes.empty()) << "an empty body piece";
  return std::optional<std::string>(std::move(bytes));
}

Result<std::string> Client::read_all(std::uint64_t body) {
  std::string text;
  for (;;) {
    auto piece = read(body);
    if (!piece.ok()) {
      return Error{piece.error()};
    }
    if (!piece->has_value()) {
      return text;
    }
    text += **piece;
  }
}

Result<std::string> Client::text(const std::string &url, json headers) {
  auto response = get(url, std::move(headers));
  if (!response.ok()) {
    return Error{response.error()};
  }
  return read_all(response->body);
}

HttpConfig site_config(const FixtureSite &site) {
  return HttpConfig{site.url, "inkvoyage://app", fresh_directory() / "cache" / ".cookies",
                    site.ca_file};
}

int unused_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), length) == 0 &&
                     ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0;
  if (fd >= 0) {
    ::close(fd);
  }
  EXPECT_TRUE(bound) << "no free loopback port";
  return ntohs(address.sin_port);
}

} // namespace inkvoyage::http::testing
