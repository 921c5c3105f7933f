// The network faults a user meets, through the facility with a short stall window: each ends in
// its message within the window plus a few seconds, and a slow page that keeps moving completes.

#include <gtest/gtest.h>

#include "facility_harness.hpp"

namespace inkvoyage::http::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr long window_seconds = 2;
// What a loaded machine may add on top of the window before a fault is reported.
constexpr auto slack = 6s;

HttpTuning short_window() {
  HttpTuning tuning;
  tuning.stall.seconds = window_seconds;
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

TEST_F(Faults, ABodyPausedUnreadLongerThanTheWindowIsNotEnded) {
  // The interface not reading is no stall: the transfer is paused with its buffer full, and
  // reading later resumes it to the end.
  HttpTuning tuning = short_window();
  Client client(site_config(site), tuning);
  const std::size_t size = 3 * tuning.body_buffer_limit;
  auto response = client.get(site.url + "?size=" + std::to_string(size));
  ASSERT_TRUE(response.ok()) << response.error();
  client.queue().run_for(std::chrono::seconds(3 * window_seconds));
  auto body = client.read_all(response->body);
  ASSERT_TRUE(body.ok()) << body.error();
  EXPECT_EQ(body->size(), size);
}

} // namespace
} // namespace inkvoyage::http::testing
