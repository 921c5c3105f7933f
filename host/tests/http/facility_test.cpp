#include <csignal>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "facility_harness.hpp"

namespace inkvoyage::http::testing {
namespace {

std::string captured_page(const FixtureSite &site, const std::string &file) {
  std::string text = read_file(std::filesystem::path(HTTP_TEST_PAGES) / file);
  EXPECT_FALSE(text.empty()) << file;
  // The site serves its captured pages with the real origin replaced by its own.
  const std::string real = "https://readallcomics.com/";
  for (auto at = text.find(real); at != std::string::npos; at = text.find(real, at)) {
    text.replace(at, real.size(), site.url);
    at += site.url.size();
  }
  return text;
}

json echo(Client &client, const std::string &url, json headers = Client::browser_headers()) {
  auto text = client.text(url, std::move(headers));
  EXPECT_TRUE(text.ok()) << text.error();
  return text.ok() ? json::parse(*text) : json::object();
}

// openssl's test server answering every request with the file named in its path, as is: a
// way to send a response that breaks off in the middle of its body.
class RawTlsServer {
public:
  RawTlsServer(const FixtureSite &site, const std::string &file, const std::string &response)
      : dir_(fresh_directory()), port_(unused_port()) {
    std::ofstream(dir_ / file, std::ios::binary) << response;
    const std::string accept = "127.0.0.1:" + std::to_string(port_);
    const std::string cert = (site.dir / "server.pem").string();
    const std::string key = (site.dir / "server.key").string();
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::chdir(dir_.c_str()) == 0) {
        ::execlp("openssl", "openssl", "s_server", "-quiet", "-accept", accept.c_str(), "-cert",
                 cert.c_str(), "-key", key.c_str(), "-HTTP", static_cast<char *>(nullptr));
      }
      ::_exit(127);
    }
    for (int i = 0; i < 100 && !accepting(); ++i) {
      std::this_thread::sleep_for(50ms);
    }
  }
  ~RawTlsServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  [[nodiscard]] std::string url() const {
    return "https://127.0.0.1:" + std::to_string(port_) + "/";
  }

private:
  [[nodiscard]] bool accepting() const {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port_));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
  }

  std::filesystem::path dir_;
  int port_;
  pid_t pid_ = -1;
};

class Facility : public ::testing::Test {
protected:
  FixtureSite site = fixture_site();
  Client client{site_config(site)};
};

TEST_F(Facility, ReadsAPageWholeWithItsStatus) {
  const std::string url = site.url + "batman-v1-annual-001/";
  auto response = client.get(url);
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->status_text, "OK");
  EXPECT_EQ(response->url, url);
  EXPECT_EQ(response->header("content-type"), "text/html; charset=UTF-8");
  auto body = client.read_all(response->body);
  ASSERT_TRUE(body.ok()) << body.error();
  EXPECT_EQ(*body, captured_page(site, "issue-batman-v1-annual-001.html"));
  // The body is released after its end marker.
  auto again = client.call("http_read_body", {{"rid", response->body}});
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(),
            "http_read_body: no open body with id " + std::to_string(response->body));
}

TEST_F(Facility, PassesBodyBytesThroughUndecoded) {
  auto body = client.text(site.url + "?latin1=1");
  ASSERT_TRUE(body.ok()) << body.error();
  EXPECT_NE(body->find("Caf\xe9 na\xefve \xff"), std::string::npos);
}

TEST_F(Facility, ReportsTheStandardReasonPhraseNeverTheServers) {
  struct Case {
    std::string query;
    long status;
    std::string phrase;
  };
  for (const auto &c : std::vector<Case>{{"?status=404", 404, "Not Found"},
                                         {"?status=404&reason=Gone+Fishing", 404, "Not Found"},
                                         {"?status=500&reason=", 500, "Internal Server Error"},
                                         {"?status=520", 520, ""},
                                         {"?status=520&reason=Web+Server+Error", 520, ""},
                                         {"?status=201&reason=Whatever", 201, "Created"},
                                         {"no-such-page/", 404, "Not Found"}}) {
    auto response = client.get(site.url + c.query);
    ASSERT_TRUE(response.ok()) << c.query << ": " << response.error();
    EXPECT_EQ(response->status, c.status) << c.query;
    EXPECT_EQ(response->status_text, c.phrase) << c.query;
  }
}

TEST_F(Facility, AnEmptyBodyEndsAtOnce) {
  auto response = client.get(site.url + "?empty=1");
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(response->status, 200);
  auto first = client.read(response->body);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_FALSE(first->has_value());
}

TEST_F(Facility, FollowsTenRedirectsButNotEleven) {
  clear_access_log(site);
  const std::string ten = site.url + "batman-v1-annual-001/?redirect=10";
  auto response = client.get(ten);
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->url, site.url + "batman-v1-annual-001/");
  auto body = client.read_all(response->body);
  ASSERT_TRUE(body.ok());
  EXPECT_EQ(*body, captured_page(site, "issue-batman-v1-annual-001.html"));
  EXPECT_EQ(access_log(site).size(), 11u);

  const std::string eleven = site.url + "?redirect=11";
  auto failed = client.get(eleven);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "error following redirect for url (" + eleven + ")");
}

TEST_F(Facility, ChangesTheMethodOnRedirectsAsABrowserDoes) {
  struct Case {
    std::string method;
    int status;
    std::string then; // the method of the second request
  };
  for (const auto &c : std::vector<Case>{{"POST", 301, "GET"},
                                         {"POST", 302, "GET"},
                                         {"POST", 303, "GET"},
                                         {"PUT", 303, "GET"},
                                         {"DELETE", 302, "DELETE"},
                                         {"POST", 307, "POST"},
                                         {"POST", 308, "POST"},
                                         {"HEAD", 303, "HEAD"},
                                         {"GET", 308, "GET"}}) {
    SCOPED_TRACE(c.method + " " + std::to_string(c.status));
    clear_access_log(site);
    // The second answer is raw too, so the site serves it whatever the method.
    const std::string second =
        "/_echo?" + raw_answer("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    const std::string first =
        raw_answer("HTTP/1.1 " + std::to_string(c.status) + " Moved\r\nLocation: " + second +
                   "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    json headers = Client::browser_headers();
    headers.push_back({"Content-Type", "text/plain"});
    auto request = client.fetch(site.url + "?" + first, headers, c.method);
    ASSERT_TRUE(request.ok()) << request.error();
    auto response = client.send(*request);
    ASSERT_TRUE(response.ok()) << response.error();
    EXPECT_EQ(response->status, 200);
    const auto log = access_log(site);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0]["method"], c.method);
    EXPECT_EQ(log[1]["method"], c.then);
    EXPECT_EQ(log[1]["headers"]["origin"], "inkvoyage://app");
    EXPECT_EQ(log[1]["headers"].contains("content-type"), c.then == c.method);
  }
}

TEST_F(Facility, HandsOnARedirectStatusWithoutATargetWithItsBody) {
  auto response = client.get(site.url + "?" +
                             raw_answer("HTTP/1.1 302 Found\r\nContent-Length: 5\r\n\r\nhello"));
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(response->status, 302);
  EXPECT_EQ(client.read_all(response->body).value(), "hello");
}

TEST_F(Facility, RefusesARedirectThatLeavesTheSite) {
  // The same server under another name: its redirects name 127.0.0.1, which is another host.
  auto config = site_config(site);
  config.catalogue_url = "https://localhost:" + std::to_string(site.port) + "/";
  Client other(config);
  clear_access_log(site);
  auto direct = other.text("https://localhost:" + std::to_string(site.port) + "/?empty=1");
  ASSERT_TRUE(direct.ok()) << direct.error();

  auto refused = other.get("https://localhost:" + std::to_string(site.port) + "/x/?redirect=1");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "url not allowed on the configured scope: " + site.url + "x/");
  EXPECT_EQ(access_log(site).size(), 2u); // the direct page and the first hop only
}

TEST_F(Facility, SendsOnlyPermittedHeadersPlusItsOrigin) {
  json headers = Client::browser_headers();
  for (const char *name : {"Host",
                           "Cookie",
                           "Referer",
                           "Origin",
                           "Connection",
                           "Accept-Encoding",
                           "Accept-Charset",
                           "Content-Length",
                           "Date",
                           "DNT",
                           "Expect",
                           "Keep-Alive",
                           "TE",
                           "Trailer",
                           "Transfer-Encoding",
                           "Upgrade",
                           "Via",
                           "Proxy-Authorization",
                           "Sec-Fetch-Mode",
                           "set-cookie",
                           "Cookie2",
                           "Access-Control-Request-Method"}) {
    headers.push_back({name, "forbidden"});
  }
  headers.push_back({"X-Kept", "  kept  "});
  const json request = echo(client, site.url + "_echo", headers);
  const json &seen = request["headers"];
  EXPECT_EQ(seen["user-agent"], Client::browser_headers()[0][1]);
  EXPECT_EQ(seen["accept"], Client::browser_headers()[1][1]);
  EXPECT_EQ(seen["accept-language"], "en-US,en;q=0.9");
  EXPECT_EQ(seen["origin"], "inkvoyage://app");
  EXPECT_EQ(seen["host"], "127.0.0.1:" + std::to_string(site.port));
  EXPECT_EQ(seen["x-kept"], "kept");
  for (const auto &[name, value] : seen.items()) {
    EXPECT_NE(value, "forbidden") << name;
  }
  for (const char *absent : {"accept-encoding", "cookie", "referer", "connection", "te",
                             "proxy-authorization", "sec-fetch-mode", "expect", "dnt"}) {
    EXPECT_FALSE(seen.contains(absent)) << absent;
  }
  // Each given header is sent once: curl's own Accept is replaced, not added to.
  int accepts = 0;
  for (const auto &pair : request["rawHeaders"]) {
    accepts += pair[0].get<std::string>() == "Accept" || pair[0].get<std::string>() == "accept";
  }
  EXPECT_EQ(accepts, 1);
}

TEST_F(Facility, AddsNoUserAgentOfItsOwn) {
  const json request = echo(client, site.url + "_echo", json::array());
  EXPECT_FALSE(request["headers"].contains("user-agent"));
  EXPECT_FALSE(request["headers"].contains("accept-encoding"));
  EXPECT_EQ(request["headers"]["origin"], "inkvoyage://app");
}

TEST_F(Facility, KeepsCookiesAcrossRequestsAndRuns) {
  auto config = site_config(site);
  {
    Client first(config);
    auto set = first.get(site.url + "_echo?cookie=session=abc123&cookie=theme=dark");
    ASSERT_TRUE(set.ok()) << set.error();
    // The jar keeps the cookies; the page does not get to see them.
    EXPECT_EQ(set->header("set-cookie"), "");
    EXPECT_EQ(set->header("content-type"), "application/json");
    const json next = echo(first, site.url + "_echo");
    EXPECT_EQ(next["headers"]["cookie"], "session=abc123; theme=dark");

    // Written as soon as the response arrived, owner-only.
    struct stat info {};
    ASSERT_EQ(::stat(config.cookie_file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600);
    const std::string jar = read_file(config.cookie_file);
    EXPECT_NE(jar.find("session\tabc123"), std::string::npos) << jar;
  }
  Client second(config);
  const json later = echo(second, site.url + "_echo");
  EXPECT_EQ(later["headers"]["cookie"], "session=abc123; theme=dark");
}

TEST_F(Facility, KeepsCookiesSetOnTheWayThroughRedirects) {
  auto config = site_config(site);
  Client first(config);
  ASSERT_TRUE(first.text(site.url + "_echo?redirect=2&cookie=hop=1").ok());
  const json next = echo(first, site.url + "_echo");
  EXPECT_EQ(next["headers"]["cookie"], "hop=1");
}

TEST_F(Facility, WritesTheJarOnExitIntoAMissingFolder) {
  auto config = site_config(site);
  ASSERT_FALSE(std::filesystem::exists(config.cookie_file.parent_path()));
  Client quiet(config);
  quiet.facility().on_exit();
  ASSERT_TRUE(std::filesystem::exists(config.cookie_file));
  EXPECT_EQ(read_file(config.cookie_file).rfind("# Netscape HTTP Cookie File", 0), 0u);
}

TEST_F(Facility, ReportsConnectionAndTlsFailuresAsSendingErrors) {
  const std::string closed = "https://127.0.0.1:" + std::to_string(unused_port()) + "/";
  auto config = site_config(site);
  config.catalogue_url = closed;
  Client refused(config);
  auto no_server = refused.get(closed + "page/");
  ASSERT_FALSE(no_server.ok());
  EXPECT_EQ(no_server.error(), "error sending request for url (" + closed + "page/)");

  auto untrusting = site_config(site);
  untrusting.ca_file.clear(); // the system store does not know the fixture's CA
  Client strict(untrusting);
  auto untrusted = strict.get(site.url + "?empty=1");
  ASSERT_FALSE(untrusted.ok());
  EXPECT_EQ(untrusted.error(), "error sending request for url (" + site.url + "?empty=1)");
}

TEST_F(Facility, LimitsOnlyTheSettingUpOfTheConnection) {
  // A server that accepts the connection but never answers the TLS handshake.
  int silent = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(silent, 4), 0);
  socklen_t length = sizeof address;
  ::getsockname(silent, reinterpret_cast<sockaddr *>(&address), &length);
  const std::string mute = "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";

  auto config = site_config(site);
  config.catalogue_url = mute;
  Client hanging(config);
  const json args = {
      {"method", "GET"}, {"url", mute}, {"headers", json::array()}, {"connectTimeout", 300}};
  auto request = hanging.call("http_fetch", args);
  ASSERT_TRUE(request.ok()) << request.error();
  const auto began = std::chrono::steady_clock::now();
  auto sent = hanging.call("http_send", {{"rid", *request}});
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error(), "error sending request for url (" + mute + ")");
  EXPECT_GE(std::chrono::steady_clock::now() - began, 250ms);
  ::close(silent);

  // Once connected, a slow answer is waited for well past the connect timeout.
  auto slow = client.call("http_fetch", {{"method", "GET"},
                                         {"url", site.url + "?delay=1500&empty=1"},
                                         {"headers", json::array()},
                                         {"connectTimeout", 300}});
  ASSERT_TRUE(slow.ok());
  auto answered = client.call("http_send", {{"rid", *slow}});
  ASSERT_TRUE(answered.ok()) << answered.error();
  EXPECT_EQ((*answered)["status"], 200);
}

TEST_F(Facility, ReportsAConnectionDroppedBeforeAnyAnswerAsASendingError) {
  for (const std::string &query : std::vector<std::string>{
           "?drop=1", "?" + raw_answer(""), "?" + raw_answer("HTTP/1.1 2"), "?redirect=2&drop=1"}) {
    auto dropped = client.get(site.url + query);
    ASSERT_FALSE(dropped.ok()) << query;
    EXPECT_EQ(dropped.error(), "error sending request for url (" + site.url + query + ")");
  }
}

TEST_F(Facility, ReportsABodyThatBreaksOffAfterWhatArrived) {
  RawTlsServer server(site, "cut.html",
                      "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100000\r\n"
                      "\r\nthe first part");
  auto config = site_config(site);
  config.catalogue_url = server.url();
  Client cut(config);
  auto response = cut.get(server.url() + "cut.html");
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(response->status, 200);
  std::string arrived;
  Result<std::optional<std::string>> piece = std::optional<std::string>{};
  while ((piece = cut.read(response->body)).ok() && piece->has_value()) {
    arrived += **piece;
  }
  EXPECT_EQ(arrived, "the first part");
  ASSERT_FALSE(piece.ok());
  EXPECT_EQ(piece.error(), "transfer closed with 99986 bytes remaining to read");
  // A failed body is released like a finished one.
  EXPECT_FALSE(cut.call("http_read_body", {{"rid", response->body}}).ok());
}

TEST_F(Facility, AStalledBodyDoesNotHoldUpOtherRequests) {
  auto stalled = client.get(site.url + "?size=100000&stall=60000");
  ASSERT_TRUE(stalled.ok()) << stalled.error();
  auto first = client.read(stalled->body);
  ASSERT_TRUE(first.ok());
  ASSERT_TRUE(first->has_value());
  EXPECT_EQ((*first)->size(), 1024u);
  auto waiting = client.start("http_read_body", {{"rid", stalled->body}});

  const auto began = std::chrono::steady_clock::now();
  auto other = client.text(site.url + "batman-v1-annual-001/");
  ASSERT_TRUE(other.ok()) << other.error();
  EXPECT_EQ(other->size(), captured_page(site, "issue-batman-v1-annual-001.html").size());
  EXPECT_LT(std::chrono::steady_clock::now() - began, 30s);
  EXPECT_FALSE(waiting->has_value());

  // Cancelling the stalled body answers its pending read.
  auto cancelled = client.call("http_cancel_body", {{"rid", stalled->body}});
  ASSERT_TRUE(cancelled.ok()) << cancelled.error();
  EXPECT_EQ(*cancelled, nullptr);
  auto pending = client.wait(waiting);
  ASSERT_FALSE(pending.ok());
  EXPECT_EQ(pending.error(), "body read cancelled");
}

TEST_F(Facility, BuffersAnEndlessBodyOnlyUpToItsLimit) {
  auto endless = client.get(site.url + "?endless=1");
  ASSERT_TRUE(endless.ok()) << endless.error();
  client.queue().run_for(1500ms);
  // Nothing was read for a while: what the host kept is one buffer's worth, not the stream.
  auto piece = client.read(endless->body);
  ASSERT_TRUE(piece.ok());
  ASSERT_TRUE(piece->has_value());
  EXPECT_GE((*piece)->size(), 512u * 1024);
  EXPECT_LE((*piece)->size(), 1024u * 1024 + 256 * 1024);
  // Reading resumes the transfer.
  auto next = client.read(endless->body);
  ASSERT_TRUE(next.ok());
  EXPECT_TRUE(next->has_value());
  EXPECT_TRUE(client.call("http_cancel_body", {{"rid", endless->body}}).ok());
}

TEST_F(Facility, ReadsABodyUpToTheLimitCompletely) {
  const size_t size = HttpTuning{}.max_body_size;
  auto response = client.get(site.url + "?size=" + std::to_string(size));
  ASSERT_TRUE(response.ok()) << response.error();
  auto body = client.read_all(response->body);
  ASSERT_TRUE(body.ok()) << body.error();
  EXPECT_EQ(body->size(), size);
  EXPECT_EQ(body->rfind("<!DOCTYPE html>", 0), 0u);
}

TEST_F(Facility, EndsABodyBeyondTheLimitWithAClearError) {
  const auto too_large = [&](const std::string &url) {
    return "error reading a body larger than 8 MiB for url (" + url + ")";
  };
  // A declared length beyond the limit fails before the body is read.
  const std::string fifty = site.url + "?size=52428800";
  auto declared = client.get(fifty);
  ASSERT_FALSE(declared.ok());
  EXPECT_EQ(declared.error(), too_large(fifty));
  const std::string over = site.url + "?size=" + std::to_string(HttpTuning{}.max_body_size + 1);
  auto just_over = client.get(over);
  ASSERT_FALSE(just_over.ok());
  EXPECT_EQ(just_over.error(), too_large(over));

  // A body without a declared length is cut off once it passes the limit.
  const std::string endless = site.url + "?endless=1";
  auto response = client.get(endless);
  ASSERT_TRUE(response.ok()) << response.error();
  std::size_t arrived = 0;
  Result<std::optional<std::string>> piece = std::optional<std::string>{};
  while ((piece = client.read(response->body)).ok() && piece->has_value()) {
    arrived += (*piece)->size();
  }
  ASSERT_FALSE(piece.ok());
  EXPECT_EQ(piece.error(), too_large(endless));
  EXPECT_LE(arrived, HttpTuning{}.max_body_size);

  // Nothing else is affected.
  EXPECT_TRUE(client.text(site.url + "batman-v1-annual-001/").ok());
}

TEST_F(Facility, LimitsBodiesToTheTunedSize) {
  HttpTuning tuning = build_tuning();
  tuning.max_body_size = 300000;
  Client small(site_config(site), tuning);
  EXPECT_EQ(small.text(site.url + "?size=300000").value().size(), 300000u);
  auto over = small.text(site.url + "batman-v1-annual-001/");
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error(), "error reading a body larger than 300000 bytes for url (" + site.url +
                              "batman-v1-annual-001/)");
}

TEST_F(Facility, ServesOverlappingRequestsEachTheirOwnBody) {
  std::vector<std::pair<std::string, std::uint64_t>> open;
  for (const char *page :
       {"batman-v1-annual-001/", "category/batman/", "?size=300000", "?status=404"}) {
    auto request = client.fetch(site.url + page);
    ASSERT_TRUE(request.ok()) << request.error();
    open.emplace_back(page, *request);
  }
  std::vector<Outcome> sends;
  sends.reserve(open.size());
  for (const auto &entry : open) {
    sends.push_back(client.start("http_send", {{"rid", entry.second}}));
  }
  std::vector<std::uint64_t> bodies;
  for (auto &outcome : sends) {
    auto reply = client.wait(outcome);
    ASSERT_TRUE(reply.ok()) << reply.error();
    bodies.push_back((*reply)["rid"].get<std::uint64_t>());
  }
  EXPECT_EQ(client.read_all(bodies[1]).value(), captured_page(site, "series-batman.html"));
  EXPECT_EQ(client.read_all(bodies[0]).value(),
            captured_page(site, "issue-batman-v1-annual-001.html"));
  EXPECT_EQ(client.read_all(bodies[2]).value().size(), 300000u);
}

TEST_F(Facility, CancelsARequestInFlight) {
  auto request = client.fetch(site.url + "?delay=60000");
  ASSERT_TRUE(request.ok());
  auto sending = client.start("http_send", {{"rid", *request}});
  client.queue().run_for(200ms);
  auto cancelled = client.call("http_cancel", {{"rid", *request}});
  ASSERT_TRUE(cancelled.ok()) << cancelled.error();
  EXPECT_EQ(*cancelled, nullptr);
  auto sent = client.wait(sending);
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error(), "request cancelled");
  auto twice = client.call("http_cancel", {{"rid", *request}});
  ASSERT_FALSE(twice.ok());
  EXPECT_EQ(twice.error(), "http_cancel: no request with id " + std::to_string(*request));
  // The client goes on serving.
  EXPECT_TRUE(client.text(site.url + "?empty=1").ok());
}

TEST_F(Facility, RefusesHostileAddressesBeforeAnythingIsSent) {
  const std::string port = std::to_string(site.port);
  const std::string other_port = std::to_string(site.port + 1);
  const std::vector<std::string> hostile{
      "http://127.0.0.1:" + port + "/",
      "http://127.0.0.1:" + port + "/category/batman/",
      "https://127.0.0.1/",
      "https://127.0.0.1:" + other_port + "/",
      "https://127.0.0.1:443/",
      "https://localhost:" + port + "/",
      "https://127.0.0.2:" + port + "/",
      "https://[::1]:" + port + "/",
      "https://[::ffff:127.0.0.1]:" + port + "/",
      "https://0.0.0.0:" + port + "/",
      "https://127.0.0.1.:" + port + "/",
      "https://127.0.0.1.nip.io:" + port + "/",
      "https://evil.127.0.0.1:" + port + "/",
      "https://evil@127.0.0.1:" + port + "/",
      "https://user:pass@127.0.0.1:" + port + "/",
      "https://127.0.0.1:" + port + "@evil.com/",
      "https://127.0.0.1@evil.com:" + port + "/",
      "https://127.0.0.1%2F@evil.com:" + port + "/",
      "https:\\\\127.0.0.1:" + port + "\\",
      "https://127%2E0%2E0%2E1.evil.com:" + port + "/",
      " https://127.0.0.1:" + port + "/",
      "HTTP://127.0.0.1:" + port + "/",
      "https://LOCALHOST.:" + port + "/",
      "https://127.0.0.1:" + port + "/\r\nX-Injected: 1",
      "file:///etc/passwd",
      "file://127.0.0.1/etc/passwd",
      "data:text/html,hello",
      "javascript:alert(1)",
      "ftp://127.0.0.1:" + port + "/",
      "wss://127.0.0.1:" + port + "/",
      "inkvoyage://app/index.html",
      "",
      "/relative/path",
      "//127.0.0.1:" + port + "/",
      "127.0.0.1:" + port + "/",
      "https://xn--12-8ba.0.0.1:" + port + "/",
      "https://127.0.0.1:" + port + ":" + port + "/",
      "https://127.0.0.1:" + port + "0/",
      "https://127.0.0.1:99999/",
      "https://" + std::string(5000, 'a') + ".127.0.0.1:" + port + "/",
      "https://127.0.0.1:" + port + "/" + std::string(std::size_t{9} * 1024 * 1024, 'a'),
  };
  ASSERT_GE(hostile.size(), 40u);
  clear_access_log(site);
  for (const auto &url : hostile) {
    auto refused = client.fetch(url);
    ASSERT_FALSE(refused.ok()) << url.substr(0, 100);
    EXPECT_EQ(refused.error(), "url not allowed on the configured scope: " + url);
  }
  // A request inside the scope is logged, and it is the only one.
  ASSERT_TRUE(client.text(site.url + "?empty=1&marker=1").ok());
  auto log = access_log(site);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["path"], "/?empty=1&marker=1");
}

TEST_F(Facility, AllowsEveryPathQueryAndFragmentOfTheSite) {
  clear_access_log(site);
  for (const std::string suffix : {"", "/", "/?empty=1#top", "/category/x/?a=1&b=2#f",
                                   "/a path/\xc3\xa9", "/a%20b/?q=%C3%A9#frag%20ment"}) {
    auto response = client.get(site.url.substr(0, site.url.size() - 1) + suffix);
    ASSERT_TRUE(response.ok()) << suffix << ": " << response.error();
    EXPECT_TRUE(client.call("http_cancel_body", {{"rid", response->body}}).ok());
  }
  std::vector<std::string> paths;
  for (const auto &entry : access_log(site)) {
    paths.push_back(entry["path"]);
  }
  EXPECT_EQ(paths, (std::vector<std::string>{"/", "/", "/?empty=1", "/category/x/?a=1&b=2",
                                             "/a%20path/%c3%a9", "/a%20b/?q=%C3%A9"}));
}

TEST_F(Facility, RefusesMalformedCallsAndKeepsRunning) {
  struct Case {
    std::string command;
    json args;
    std::string error;
  };
  const json ok_headers = Client::browser_headers();
  const std::vector<Case> cases{
      {"http_fetch", json::array(),
       "invalid arguments for command `http_fetch`: expected an object"},
      {"http_fetch",
       {{"url", site.url}, {"headers", ok_headers}},
       "invalid argument `method` for command `http_fetch`: missing"},
      {"http_fetch",
       {{"method", "GET"}, {"headers", ok_headers}},
       "invalid argument `url` for command `http_fetch`: missing"},
      {"http_fetch",
       {{"method", "GET"}, {"url", 42}, {"headers", ok_headers}},
       "invalid argument `url` for command `http_fetch`: expected a string"},
      {"http_fetch",
       {{"method", 1}, {"url", site.url}, {"headers", ok_headers}},
       "invalid argument `method` for command `http_fetch`: expected a string"},
      {"http_fetch",
       {{"method", "GE T"}, {"url", site.url}, {"headers", ok_headers}},
       "invalid argument `method` for command `http_fetch`: not an HTTP method"},
      {"http_fetch",
       {{"method", "TRACE"}, {"url", site.url}, {"headers", ok_headers}},
       "invalid argument `method` for command `http_fetch`: TRACE is not allowed"},
      {"http_fetch",
       {{"method", "GET"}, {"url", site.url}},
       "invalid argument `headers` for command `http_fetch`: missing"},
      {"http_fetch",
       {{"method", "GET"}, {"url", site.url}, {"headers", "Accept: x"}},
       "invalid argument `headers` for command `http_fetch`: expected a list of [name, value] "
       "pairs"},
      {"http_fetch",
       {{"method", "GET"}, {"url", site.url}, {"headers", json::array({json::array({"Accept"})})}},
       "invalid argument `headers` for command `http_fetch`: expected a list of [name, value] "
       "pairs"},
      {"http_fetch",
       {{"method", "GET"},
        {"url", site.url},
        {"headers", json::array({json::array({"Accept", 3})})}},
       "invalid argument `headers` for command `http_fetch`: expected a list of [name, value] "
       "pairs"},
      {"http_fetch",
       {{"method", "GET"},
        {"url", site.url},
        {"headers", json::array({json::array({"X-A", "1\r\nHost: evil"})})}},
       "invalid argument `headers` for command `http_fetch`: invalid header \"X-A\""},
      {"http_fetch",
       {{"method", "GET"}, {"url", site.url}, {"headers", ok_headers}, {"connectTimeout", "5"}},
       "invalid argument `connectTimeout` for command `http_fetch`: expected a non-negative "
       "number of ms"},
      {"http_fetch",
       {{"method", "GET"}, {"url", site.url}, {"headers", ok_headers}, {"connectTimeout", -1}},
       "invalid argument `connectTimeout` for command `http_fetch`: expected a non-negative "
       "number of ms"},
      {"http_send", json::object(), "invalid argument `rid` for command `http_send`: missing"},
      {"http_send",
       {{"rid", "1"}},
       "invalid argument `rid` for command `http_send`: expected a non-negative whole number"},
      {"http_send",
       {{"rid", -1}},
       "invalid argument `rid` for command `http_send`: expected a non-negative whole number"},
      {"http_read_body",
       {{"rid", 1.5}},
       "invalid argument `rid` for command `http_read_body`: expected a non-negative whole number"},
      {"http_cancel", nullptr, "invalid arguments for command `http_cancel`: expected an object"},
      {"http_cancel_body",
       {{"rid", true}},
       "invalid argument `rid` for command `http_cancel_body`: expected a non-negative whole "
       "number"},
      {"http_send", {{"rid", 99999}}, "http_send: no request with id 99999"},
      {"http_read_body", {{"rid", 99999}}, "http_read_body: no open body with id 99999"},
      {"http_cancel", {{"rid", 99999}}, "http_cancel: no request with id 99999"},
      {"http_cancel_body", {{"rid", 99999}}, "http_cancel_body: no open body with id 99999"},
  };
  for (const auto &c : cases) {
    auto reply = client.call(c.command, c.args);
    ASSERT_FALSE(reply.ok()) << c.command << " " << c.args.dump();
    EXPECT_EQ(reply.error(), c.error) << c.args.dump();
  }

  // Ids are not interchangeable and each step happens once.
  auto request = client.fetch(site.url + "?empty=1");
  ASSERT_TRUE(request.ok());
  auto response = client.send(*request);
  ASSERT_TRUE(response.ok());
  EXPECT_NE(response->body, *request);
  auto resend = client.call("http_send", {{"rid", *request}});
  EXPECT_FALSE(resend.ok());
  EXPECT_FALSE(client.call("http_read_body", {{"rid", *request}}).ok());
  EXPECT_TRUE(client.call("http_cancel_body", {{"rid", response->body}}).ok());
  EXPECT_FALSE(client.call("http_cancel_body", {{"rid", response->body}}).ok());
  EXPECT_FALSE(client.call("http_read_body", {{"rid", response->body}}).ok());

  auto prepared = client.fetch(site.url);
  ASSERT_TRUE(prepared.ok());
  EXPECT_TRUE(client.call("http_cancel", {{"rid", *prepared}}).ok());
  EXPECT_FALSE(client.call("http_send", {{"rid", *prepared}}).ok());

  EXPECT_TRUE(client.text(site.url + "?empty=1").ok());
}

TEST_F(Facility, ReleasesLongUnreadBodiesBeyondItsLimit) {
  // A body the interface drops without cancelling it (a reload during a read, a failed reply)
  // must not stay open for the whole run.
  HttpTuning tuning = build_tuning();
  tuning.max_open_bodies = 4;
  tuning.idle_body_grace = 2000ms;
  Client small(site_config(site), tuning);
  const auto open_body = [&] {
    auto response = small.get(site.url + "?status=404");
    EXPECT_TRUE(response.ok()) << response.error();
    return response.ok() ? response->body : 0;
  };
  const auto is_open = [&](std::uint64_t body) {
    return small.call("http_read_body", {{"rid", body}}).ok();
  };

  // Bodies opened at once are all kept, however many.
  std::vector<std::uint64_t> fresh;
  fresh.reserve(6);
  for (int i = 0; i < 6; ++i) {
    fresh.push_back(open_body());
  }
  for (auto body : fresh) {
    EXPECT_TRUE(small.read_all(body).ok());
  }

  const auto a = open_body();
  const auto b = open_body();
  const auto c = open_body();
  small.queue().run_for(2100ms);
  EXPECT_TRUE(is_open(a)); // reading a body keeps it
  const auto d = open_body();
  const auto e = open_body();
  const auto f = open_body();
  // The two left unread longest went; a later read says so.
  for (auto released : {b, c}) {
    auto late = small.call("http_read_body", {{"rid", released}});
    ASSERT_FALSE(late.ok());
    EXPECT_EQ(late.error(), "http_read_body: body " + std::to_string(released) +
                                " was released after going unread for too long");
  }
  for (auto body : {a, d, e, f}) {
    auto rest = small.read_all(body);
    EXPECT_TRUE(rest.ok()) << body << ": " << rest.error();
  }
}

TEST_F(Facility, ReleasesAnUnreadBodyWhoseTransferIsStillRunning) {
  // A page dropped half-read: its transfer ends, and the client goes on serving.
  HttpTuning tuning = build_tuning();
  tuning.max_open_bodies = 1;
  tuning.idle_body_grace = 500ms;
  Client small(site_config(site), tuning);
  auto endless = small.get(site.url + "?endless=1");
  ASSERT_TRUE(endless.ok()) << endless.error();
  small.queue().run_for(800ms);
  auto next = small.get(site.url + "?size=3000");
  ASSERT_TRUE(next.ok()) << next.error();
  EXPECT_FALSE(small.call("http_read_body", {{"rid", endless->body}}).ok());
  EXPECT_EQ(small.read_all(next->body).value().size(), 3000u);
}

TEST_F(Facility, ReleasesABodyLeftUnreadForTooLongEvenWhenFewAreOpen) {
  // One page dropped half-read, its socket paused with a full buffer: it goes after a while,
  // not only once eight more are open. A body with a read waiting for data stays.
  HttpTuning tuning = build_tuning();
  tuning.unread_body_limit = 1500ms;
  Client small(site_config(site), tuning);
  auto dropped = small.get(site.url + "?endless=1");
  ASSERT_TRUE(dropped.ok()) << dropped.error();
  auto waited = small.get(site.url + "?size=100000&stall=4000");
  ASSERT_TRUE(waited.ok()) << waited.error();
  auto first = small.read(waited->body);
  ASSERT_TRUE(first.ok()) << first.error();
  auto waiting = small.start("http_read_body", {{"rid", waited->body}});
  small.queue().run_for(2500ms);

  auto late = small.call("http_read_body", {{"rid", dropped->body}});
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.error(), "http_read_body: body " + std::to_string(dropped->body) +
                              " was released after going unread for too long");
  auto rest = small.wait(waiting, 10s);
  ASSERT_TRUE(rest.ok()) << rest.error();
  auto remaining = small.read_all(waited->body);
  ASSERT_TRUE(remaining.ok()) << remaining.error();
  EXPECT_EQ((*first)->size() + base64_decode(rest->get<std::string>()).size() - 1 +
                remaining->size(),
            100000u);
  EXPECT_EQ(small.text(site.url + "?size=3000").value().size(), 3000u);
}

} // namespace
} // namespace inkvoyage::http::testing
