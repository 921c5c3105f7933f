// The network faults a user meets, through the facility with a short stall window: each ends in
// its message within the window plus a few seconds, and a slow page that keeps moving completes.
// The timed exchanges both layers share (e2e/shared/stall-cases.json) give their outcomes over
// HTTP/1.1 and over HTTP/2, which the host negotiates with the real site.

#include <fstream>

#include <gtest/gtest.h>

#include "child_server.hpp"
#include "facility_harness.hpp"

namespace inkvoyage::http::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr long window_seconds = 2;
// What a loaded machine may add on top of the window before a fault is reported.
constexpr auto slack = 6s;

HttpTuning short_window(long seconds = window_seconds) {
  HttpTuning tuning = build_tuning();
  tuning.stall.seconds = seconds;
  return tuning;
}

std::string replace_url(std::string text, const std::string &url) {
  const std::string mark = "{URL}";
  if (auto at = text.find(mark); at != std::string::npos) {
    text.replace(at, mark.size(), url);
  }
  return text;
}

enum class Stage { send, body };

struct Fault {
  std::string name;
  std::string site;  // the catalogue's root ("" for the fixture site)
  std::string page;  // appended to the root
  Stage stage;       // where the failure shows
  std::string error; // {URL}: the page's URL
  bool stalls;       // ends by the stall window, so not before it
};

// Sends the page and reads its body until it ends; the failure, or "" when the body completed.
std::string outcome(Client &client, const std::string &url, Stage expected_stage,
                    std::chrono::milliseconds limit) {
  auto request = client.fetch(url);
  if (!request.ok()) {
    return "fetch: " + request.error();
  }
  auto response = client.wait(client.start("http_send", {{"rid", *request}}), limit);
  if (!response.ok()) {
    EXPECT_EQ(expected_stage, Stage::send) << url << " failed before its headers";
    return response.error();
  }
  EXPECT_EQ(expected_stage, Stage::body) << url << " answered";
  const auto body = (*response)["rid"].get<std::uint64_t>();
  for (;;) {
    auto piece = client.wait(client.start("http_read_body", {{"rid", body}}), limit);
    if (!piece.ok()) {
      return piece.error();
    }
    if (base64_decode(piece->get<std::string>()) == std::string(1, '\x01')) {
      return "";
    }
  }
}

class Faults : public ::testing::Test {
protected:
  FixtureSite site = fixture_site();
};

TEST_F(Faults, EachEndsWithItsMessageWithinTheStallWindow) {
  const std::string refused = "https://127.0.0.1:" + std::to_string(unused_port()) + "/";
  const std::vector<Fault> faults{
      {"no answer", "", "?hang=1", Stage::send, "error waiting for a response for url ({URL})",
       true},
      {"headers, then silence", "", "?silence=1&size=5000", Stage::body,
       "error reading a stalled body for url ({URL})", true},
      {"a byte a second", "", "?drip=1000&size=5000", Stage::body,
       "error reading a stalled body for url ({URL})", true},
      {"a redirect, then no answer", "", "?redirect=1&hang=1", Stage::send,
       "error waiting for a response for url ({URL})", true},
      {"reset in the middle of the body", "", "?reset=1&size=200000", Stage::body,
       "Recv failure: Connection reset by peer", false},
      {"nothing listening", refused, "page/", Stage::send, "error sending request for url ({URL})",
       false},
      {"a name that does not resolve", "https://nonexistent.invalid/", "page/", Stage::send,
       "error sending request for url ({URL})", false},
  };
  for (const Fault &fault : faults) {
    SCOPED_TRACE(fault.name);
    auto config = site_config(site);
    if (!fault.site.empty()) {
      config.catalogue_url = fault.site;
    }
    Client client(config, short_window());
    const std::string url = (fault.site.empty() ? site.url : fault.site) + fault.page;
    const auto began = Clock::now();
    const std::string error = outcome(client, url, fault.stage, 30s);
    const auto took = Clock::now() - began;
    // Kept in the XML report (--gtest_output=xml): the figures docs/network.md gives.
    RecordProperty(
        fault.name,
        std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()) +
            " ms");
    EXPECT_EQ(error, replace_url(fault.error, url));
    EXPECT_LT(took, std::chrono::seconds(window_seconds) + slack);
    if (fault.stalls) {
      EXPECT_GE(took, std::chrono::seconds(window_seconds) - 500ms);
    }
    // The client serves the next page as on a fresh start.
    if (fault.site.empty()) {
      EXPECT_EQ(outcome(client, site.url + "?size=3000", Stage::body, 20s), "");
    }
  }
}

// Reads a slow page to its end, each piece waited for up to `limit`; the bytes that arrived.
Result<std::size_t> slow_page_size(Client &client, const std::string &url,
                                   std::chrono::milliseconds limit) {
  auto request = client.fetch(url);
  if (!request.ok()) {
    return Error{request.error()};
  }
  auto response = client.wait(client.start("http_send", {{"rid", *request}}), limit);
  if (!response.ok()) {
    return Error{response.error()};
  }
  const auto body = (*response)["rid"].get<std::uint64_t>();
  std::size_t arrived = 0;
  for (;;) {
    auto piece = client.wait(client.start("http_read_body", {{"rid", body}}), limit);
    if (!piece.ok()) {
      return Error{piece.error() + " after " + std::to_string(arrived) + " bytes"};
    }
    const std::string bytes = base64_decode(piece->get<std::string>());
    if (bytes == std::string(1, '\x01')) {
      return arrived;
    }
    arrived += bytes.size() - 1;
  }
}

TEST_F(Faults, ASlowPageThatKeepsMovingCompletes) {
  // 20 KB/s, a slow mobile link: 300 KB take about 15 s, far past the window.
  Client client(site_config(site), short_window());
  auto size = slow_page_size(client, site.url + "?size=300000&rate=20480", 30s);
  ASSERT_TRUE(size.ok()) << size.error();
  EXPECT_EQ(*size, 300000u);
}

TEST_F(Faults, AMegabytePageAtTwentyKilobytesASecondCompletes) {
  // The largest real page on a slow link, about 50 s, under the build's own window.
  Client client(site_config(site));
  auto size = slow_page_size(client, site.url + "?size=1000000&rate=20480", 60s);
  ASSERT_TRUE(size.ok()) << size.error();
  EXPECT_EQ(*size, 1000000u);
}

// The fixture site speaking HTTP/2 only, in a child process with a state folder of its own.
class Http2Site {
public:
  Http2Site()
      : dir_(fresh_directory()), server_(HTTP_TEST_FIXTURE_SERVER,
                                         {"--port", "0", "--state-dir", dir_.string(), "--http2"}) {
  }

  [[nodiscard]] std::string url() const {
    return "https://127.0.0.1:" + std::to_string(server_.port()) + "/";
  }
  [[nodiscard]] HttpConfig config() const {
    return HttpConfig{url(), "inkvoyage://app", dir_ / "cache" / ".cookies",
                      (dir_ / "ca.pem").string()};
  }
  // The HTTP versions of the requests it answered.
  [[nodiscard]] std::vector<std::string> versions() const {
    FixtureSite site;
    site.log_file = dir_ / "access.log";
    std::vector<std::string> seen;
    for (const json &entry : access_log(site)) {
      seen.push_back(entry.at("version").get<std::string>());
    }
    return seen;
  }

private:
  std::filesystem::path dir_;
  ChildServer server_;
};

// The interface not reading is no stall: the transfer is paused with its buffer full, and
// reading later resumes it to the end.
void paused_body_reads_to_its_end(const HttpConfig &config, const std::string &site_url) {
  HttpTuning tuning = short_window();
  Client client(config, tuning);
  const std::size_t size = 3 * tuning.body_buffer_limit;
  auto response = client.get(site_url + "?size=" + std::to_string(size));
  ASSERT_TRUE(response.ok()) << response.error();
  client.queue().run_for(std::chrono::seconds(3 * window_seconds));
  auto body = client.read_all(response->body);
  ASSERT_TRUE(body.ok()) << body.error();
  EXPECT_EQ(body->size(), size);
}

TEST_F(Faults, ABodyPausedUnreadLongerThanTheWindowIsNotEnded) {
  paused_body_reads_to_its_end(site_config(site), site.url);
}

TEST(Http2, ABodyPausedUnreadLongerThanTheWindowIsNotEnded) {
  Http2Site site;
  paused_body_reads_to_its_end(site.config(), site.url());
  EXPECT_EQ(site.versions(), std::vector<std::string>{"2.0"});
}

// One exchange of the shared table, driven through the bridge's commands side by side with the
// others: sent, then read to its end or its failure.
struct Exchange {
  json row;
  std::string url;
  Outcome pending;
  std::uint64_t body = 0;
  std::optional<std::string> failure; // "" once the body completed
  std::chrono::milliseconds took{0};  // from the request to that outcome
};

// Runs every exchange of the table at once against `site_url`, as overlapping page requests do.
std::vector<Exchange> run_exchanges(const HttpConfig &config, const std::string &site_url,
                                    const json &table) {
  Client client(config, short_window(table.at("seconds").get<long>()));
  std::vector<Exchange> exchanges;
  for (const json &row : table.at("cases")) {
    exchanges.push_back(Exchange{row, site_url + "?" + row.at("knobs").get<std::string>()});
  }
  const auto began = Clock::now();
  for (Exchange &exchange : exchanges) {
    auto request = client.fetch(exchange.url);
    if (!request.ok()) {
      exchange.failure = "fetch: " + request.error();
      continue;
    }
    exchange.pending = client.start("http_send", {{"rid", *request}});
  }
  const auto settled = [&] {
    return std::all_of(exchanges.begin(), exchanges.end(),
                       [](const Exchange &exchange) { return exchange.failure.has_value(); });
  };
  while (!settled() && Clock::now() - began < 60s) {
    client.queue().run_until(
        [&] {
          return std::any_of(exchanges.begin(), exchanges.end(), [](const Exchange &exchange) {
            return !exchange.failure && exchange.pending && exchange.pending->has_value();
          });
        },
        1s);
    for (Exchange &exchange : exchanges) {
      if (exchange.failure || !exchange.pending || !exchange.pending->has_value()) {
        continue;
      }
      Result<json> reply = std::move(**exchange.pending);
      exchange.pending.reset();
      if (!reply.ok()) {
        exchange.failure = reply.error();
      } else if (exchange.body == 0) {
        exchange.body = (*reply)["rid"].get<std::uint64_t>();
      } else if (base64_decode(reply->get<std::string>()) == std::string(1, '\x01')) {
        exchange.failure = "";
      }
      if (exchange.failure) {
        exchange.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began);
      } else {
        exchange.pending = client.start("http_read_body", {{"rid", exchange.body}});
      }
    }
  }
  return exchanges;
}

void expect_shared_outcomes(const std::vector<Exchange> &exchanges, long window) {
  for (const Exchange &exchange : exchanges) {
    const std::string name = exchange.row.at("name").get<std::string>();
    SCOPED_TRACE(name);
    ASSERT_TRUE(exchange.failure.has_value()) << "still running after a minute";
    const std::string ends = exchange.row.at("ends").get<std::string>();
    const std::string expected = ends == "completes" ? ""
                                 : ends == "waiting" ? stall_message(false, exchange.url)
                                                     : stall_message(true, exchange.url);
    EXPECT_EQ(*exchange.failure, expected);
    ::testing::Test::RecordProperty(name, std::to_string(exchange.took.count()) + " ms");
    if (exchange.row.contains("endsAt")) {
      EXPECT_GE(exchange.took, std::chrono::seconds(window) - 500ms);
      EXPECT_LT(exchange.took,
                std::chrono::milliseconds(exchange.row.at("endsAt").get<long>()) + slack);
    }
  }
}

json exchanges_table() {
  std::ifstream in(HTTP_TEST_STALL_CASES);
  return json::parse(in).at("exchanges");
}

TEST_F(Faults, TheSharedExchangesEndAsInBrowserMode) {
  const json table = exchanges_table();
  expect_shared_outcomes(run_exchanges(site_config(site), site.url, table),
                         table.at("seconds").get<long>());
}

TEST(Http2, TheSharedExchangesEndAsOverHttp1) {
  const json table = exchanges_table();
  Http2Site site;
  expect_shared_outcomes(run_exchanges(site.config(), site.url(), table),
                         table.at("seconds").get<long>());
  const auto versions = site.versions();
  EXPECT_EQ(versions.size(), table.at("cases").size());
  for (const std::string &version : versions) {
    EXPECT_EQ(version, "2.0");
  }
}

} // namespace
} // namespace inkvoyage::http::testing
