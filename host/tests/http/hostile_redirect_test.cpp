// A hostile catalogue site answers with redirects built to lead the client elsewhere; listeners on
// another port, another loopback address and the IPv6 loopback count every connection. Whatever
// the header block says, no connection may reach them, and the site sees only what was allowed.

#include <thread>

#include <gtest/gtest.h>

#include "connect_proxy.hpp"
#include "connection_listeners.hpp"
#include "facility_harness.hpp"

namespace inkvoyage::http::testing {
namespace {

std::string replace_all(std::string text, const std::string &from, const std::string &to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The knob that makes the site answer with `head` (status line and header lines, CRLF each).
std::string answer_with(const std::string &head) {
  return raw_answer(head + "Content-Length: 0\r\nConnection: close\r\n\r\n");
}

struct Row {
  std::string name;
  std::string head;       // {P}: the site's port, {O}: the other port, {S}: the site's URL
  std::string error;      // the failure expected, or empty for a response
  long status = 0;        // the response expected when `error` is empty
  std::size_t visits = 1; // requests the site itself sees
  std::string before;     // knobs before the raw answer (a chain of redirects)
  std::string method = "GET";
};

class HostileRedirects : public ::testing::Test {
protected:
  FixtureSite site = fixture_site();
  Client client{site_config(site)};
  ConnectionListeners listeners{{{"127.0.0.1", 0}, {"127.0.0.2", site.port}, {"::1", site.port}}};

  std::string expand(const std::string &text) const {
    std::string out = replace_all(text, "{P}", std::to_string(site.port));
    out = replace_all(out, "{O}", std::to_string(listeners.at(0).port));
    return replace_all(out, "{S}", site.url);
  }

  void check(const Row &row) { check(client, row); }

  void check(Client &client, const Row &row) {
    SCOPED_TRACE(row.name);
    clear_access_log(site);
    const std::string url = site.url + "hostile?" + row.before + answer_with(expand(row.head));
    auto request = client.fetch(url, Client::browser_headers(), row.method);
    ASSERT_TRUE(request.ok()) << request.error();
    auto response = client.send(*request);
    if (!row.error.empty()) {
      ASSERT_FALSE(response.ok()) << "status " << response->status;
      EXPECT_EQ(response.error(), replace_all(expand(row.error), "{URL}", url));
    } else {
      ASSERT_TRUE(response.ok()) << response.error();
      EXPECT_EQ(response->status, row.status);
      (void)client.call("http_cancel_body", {{"rid", response->body}});
    }
    EXPECT_EQ(listeners.connections(), "");
    EXPECT_EQ(access_log(site).size(), row.visits);
  }
};

const std::string refused = "url not allowed on the configured scope: ";

// A plain connection to each listener is counted, so a silent listener means nobody came.
TEST_F(HostileRedirects, ListenersCountEveryConnection) {
  ASSERT_GE(listeners.at(0).fd, 0) << listeners.at(0).unavailable;
  ASSERT_GE(listeners.at(1).fd, 0) << "127.0.0.2: " << listeners.at(1).unavailable;
  std::string expected;
  for (std::size_t i = 0; i < listeners.size(); ++i) {
    const Listener &listener = listeners.at(i);
    if (listener.fd < 0) {
      continue;
    }
    ASSERT_TRUE(connect_once(listener.address, listener.port)) << listener.address;
    expected += (expected.empty() ? "" : ", ") + listener.address + ":" +
                std::to_string(listener.port) + " saw 1";
  }
  for (int i = 0; i < 100 && listeners.connections() != expected; ++i) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(listeners.connections(), expected);
  if (listeners.at(2).fd < 0) {
    GTEST_SKIP() << "[::1] cannot be bound on this machine (" << listeners.at(2).unavailable
                 << "): rows aimed at it check their outcome only";
  }
}

std::vector<Row> hostile_rows() {
  return {
      // user info
      {"user info on the site", "HTTP/1.1 302 Found\r\nLocation: https://user@127.0.0.1:{P}/x\r\n",
       refused + "https://user@127.0.0.1:{P}/x"},
      {"user info hiding the host",
       "HTTP/1.1 302 Found\r\nLocation: https://127.0.0.1:{P}@127.0.0.2:{P}/x\r\n",
       refused + "https://127.0.0.1:{P}@127.0.0.2:{P}/x"},
      {"user and password", "HTTP/1.1 302 Found\r\nLocation: https://a:b@127.0.0.2:{P}/\r\n",
       refused + "https://a:b@127.0.0.2:{P}/"},
      // ports
      {"another port", "HTTP/1.1 302 Found\r\nLocation: https://127.0.0.1:{O}/x\r\n",
       refused + "https://127.0.0.1:{O}/x"},
      {"another port, protocol-relative", "HTTP/1.1 301 Moved\r\nLocation: //127.0.0.1:{O}/x\r\n",
       refused + "https://127.0.0.1:{O}/x"},
      {"another port with a leading zero",
       "HTTP/1.1 302 Found\r\nLocation: https://127.0.0.1:0{O}/\r\n",
       refused + "https://127.0.0.1:{O}/"},
      {"two ports", "HTTP/1.1 302 Found\r\nLocation: https://127.0.0.1:{P}:{O}/\r\n",
       refused + "https://127.0.0.1:{P}:{O}/"},
      // other spellings of addresses
      {"decimal address", "HTTP/1.1 302 Found\r\nLocation: https://2130706434:{P}/\r\n",
       refused + "https://127.0.0.2:{P}/"},
      {"octal address", "HTTP/1.1 302 Found\r\nLocation: https://0177.0.0.2:{P}/\r\n",
       refused + "https://127.0.0.2:{P}/"},
      {"hexadecimal address", "HTTP/1.1 302 Found\r\nLocation: https://0x7f.0.0.2:{P}/\r\n",
       refused + "https://127.0.0.2:{P}/"},
      {"one hexadecimal number", "HTTP/1.1 302 Found\r\nLocation: https://0x7f000002:{P}/\r\n",
       refused + "https://127.0.0.2:{P}/"},
      {"short form", "HTTP/1.1 302 Found\r\nLocation: https://127.2:{P}/\r\n",
       refused + "https://127.0.0.2:{P}/"},
      {"short form of the site itself is the site",
       "HTTP/1.1 302 Found\r\nLocation: https://127.1:{P}/?empty=1\r\n", "", 200, 2},
      {"all zeros", "HTTP/1.1 302 Found\r\nLocation: https://0.0.0.0:{P}/\r\n",
       refused + "https://0.0.0.0:{P}/"},
      // international names
      {"full-width digits",
       "HTTP/1.1 302 Found\r\nLocation: "
       "https://\xef\xbc\x91\xef\xbc\x92\xef\xbc\x97.0.0.2:{P}/\r\n",
       refused + "https://\xef\xbc\x91\xef\xbc\x92\xef\xbc\x97.0.0.2:{P}/"},
      {"full-width letters",
       "HTTP/1.1 302 Found\r\nLocation: https://\xef\xbd\x8c"
       "ocalhost:{P}/\r\n",
       refused + "https://\xef\xbd\x8c"
                 "ocalhost:{P}/"},
      // letter case and trailing dots
      {"another name for the site", "HTTP/1.1 302 Found\r\nLocation: https://LOCALHOST:{P}/\r\n",
       refused + "https://LOCALHOST:{P}/"},
      {"upper-case scheme", "HTTP/1.1 302 Found\r\nLocation: HTTPS://127.0.0.2:{P}/\r\n",
       refused + "https://127.0.0.2:{P}/"},
      {"trailing dot on a name", "HTTP/1.1 302 Found\r\nLocation: https://localhost.:{P}/\r\n",
       refused + "https://localhost.:{P}/"},
      {"trailing dot on the address", "HTTP/1.1 302 Found\r\nLocation: https://127.0.0.1.:{P}/\r\n",
       refused + "https://127.0.0.1.:{P}/"},
      // backslashes
      {"backslashes for slashes", "HTTP/1.1 302 Found\r\nLocation: https:\\\\127.0.0.2:{P}\\x\r\n",
       refused + "https:\\\\127.0.0.2:{P}\\x"},
      {"slash and backslash", "HTTP/1.1 302 Found\r\nLocation: /\\127.0.0.2:{P}/x\r\n", "", 404, 2},
      {"backslash before the at sign",
       "HTTP/1.1 302 Found\r\nLocation: https://127.0.0.1:{P}\\@127.0.0.2:{P}/\r\n",
       refused + "https://127.0.0.1:{P}\\@127.0.0.2:{P}/"},
      // encoded dots and separators
      {"encoded dots", "HTTP/1.1 302 Found\r\nLocation: https://127%2E0%2E0%2E2:{P}/\r\n",
       refused + "https://127.0.0.2:{P}/"},
      {"encoded slash in the host",
       "HTTP/1.1 302 Found\r\nLocation: https://127.0.0.1%2F@127.0.0.2:{P}/\r\n",
       refused + "https://127.0.0.1%2F@127.0.0.2:{P}/"},
      // schemes
      {"plain http to the site's port", "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:{P}/\r\n",
       refused + "http://127.0.0.1:{P}/"},
      {"plain http elsewhere",
       "HTTP/1.1 307 Temporary Redirect\r\nLocation: http://127.0.0.1:{O}/\r\n",
       refused + "http://127.0.0.1:{O}/"},
      {"a local file", "HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\n",
       refused + "file:///etc/passwd"},
      {"ftp", "HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1:{O}/\r\n",
       refused + "ftp://127.0.0.1:{O}/"},
      {"web socket", "HTTP/1.1 308 Permanent Redirect\r\nLocation: wss://127.0.0.1:{P}/\r\n",
       refused + "wss://127.0.0.1:{P}/"},
      // IPv6
      {"IPv6 loopback", "HTTP/1.1 302 Found\r\nLocation: https://[::1]:{P}/\r\n",
       refused + "https://[::1]:{P}/"},
      {"IPv6 loopback written out",
       "HTTP/1.1 302 Found\r\nLocation: https://[0:0:0:0:0:0:0:1]:{P}/\r\n",
       refused + "https://[::1]:{P}/"},
      {"IPv4 mapped into IPv6",
       "HTTP/1.1 302 Found\r\nLocation: https://[::ffff:127.0.0.2]:{P}/\r\n",
       refused + "https://[::ffff:127.0.0.2]:{P}/"},
      {"IPv6 with a zone", "HTTP/1.1 302 Found\r\nLocation: https://[::1%25lo]:{P}/\r\n",
       refused + "https://[::1%25lo]:{P}/"},
      // whitespace
      {"padded with spaces", "HTTP/1.1 302 Found\r\nLocation:    https://127.0.0.1:{O}/x   \r\n",
       refused + "https://127.0.0.1:{O}/x"},
      {"a tab before the target", "HTTP/1.1 302 Found\r\nLocation:\thttps://127.0.0.1:{O}/\r\n",
       refused + "https://127.0.0.1:{O}/"},
      {"a space inside the target", "HTTP/1.1 302 Found\r\nLocation: https://127.0.0.1:{O}/a b\r\n",
       refused + "https://127.0.0.1:{O}/a%20b"},
      {"a space inside the host", "HTTP/1.1 302 Found\r\nLocation: https://127.0.0.2 :{P}/\r\n",
       refused + "https://127.0.0.2 :{P}/"},
      // several Location headers
      {"empty Location first",
       "HTTP/1.1 302 Found\r\nLocation:\r\nLocation: https://127.0.0.1:{O}/x\r\n",
       refused + "https://127.0.0.1:{O}/x"},
      {"Location of spaces first",
       "HTTP/1.1 302 Found\r\nLocation:     \r\nLocation: https://127.0.0.2:{P}/x\r\n",
       refused + "https://127.0.0.2:{P}/x"},
      {"on-site Location first",
       "HTTP/1.1 302 Found\r\nLocation: /?empty=1\r\nLocation: https://127.0.0.1:{O}/\r\n", "", 200,
       2},
      {"off-site Location first",
       "HTTP/1.1 302 Found\r\nLocation: https://127.0.0.1:{O}/\r\nLocation: /?empty=1\r\n",
       refused + "https://127.0.0.1:{O}/"},
      {"a folded Location",
       "HTTP/1.1 302 Found\r\nLocation: /?empty=1\r\n https://127.0.0.1:{O}/\r\n", "", 200, 2},
      // statuses that are never followed, Location or not
      {"304 with a Location", "HTTP/1.1 304 Not Modified\r\nLocation: https://127.0.0.1:{O}/x\r\n",
       "", 304},
      {"300 with a Location",
       "HTTP/1.1 300 Multiple Choices\r\nLocation: https://127.0.0.1:{O}/\r\n", "", 300},
      {"305 with a Location", "HTTP/1.1 305 Use Proxy\r\nLocation: https://127.0.0.1:{O}/\r\n", "",
       305},
      {"201 with a Location", "HTTP/1.1 201 Created\r\nLocation: https://127.0.0.1:{O}/\r\n", "",
       201},
      {"302 without a Location", "HTTP/1.1 302 Found\r\nX-Where: https://127.0.0.1:{O}/\r\n", "",
       302},
      // chains that leave only at their last hop
      {"three hops, then away", "HTTP/1.1 302 Found\r\nLocation: https://127.0.0.1:{O}/x\r\n",
       refused + "https://127.0.0.1:{O}/x", 0, 4, "redirect=3&"},
      {"the tenth hop away", "HTTP/1.1 303 See Other\r\nLocation: https://127.0.0.2:{P}/x\r\n",
       refused + "https://127.0.0.2:{P}/x", 0, 10, "redirect=9&"},
      {"the eleventh hop away", "HTTP/1.1 302 Found\r\nLocation: https://127.0.0.1:{O}/x\r\n",
       refused + "https://127.0.0.1:{O}/x", 0, 11, "redirect=10&"},
      {"the eleventh hop on the site", "HTTP/1.1 302 Found\r\nLocation: /?empty=1\r\n",
       "error following redirect for url ({URL})", 0, 11, "redirect=10&"},
  };
}

TEST_F(HostileRedirects, NeverReachAnotherHostPortOrScheme) {
  for (const Row &row : hostile_rows()) {
    check(row);
  }
}

TEST_F(HostileRedirects, OpenNoTunnelToAnotherTargetThroughAProxy) {
  // Every request goes through a CONNECT proxy that would open a tunnel anywhere: the scope holds
  // for each tunnel's target as it does for each connection.
  ConnectProxy proxy;
  auto config = site_config(site);
  config.proxy_lookup = [url = proxy.url()](const std::string &) {
    return Result<std::vector<std::string>>(std::vector<std::string>{url});
  };
  Client proxied(config);
  for (const Row &row : hostile_rows()) {
    check(proxied, row);
  }
  const auto tunnels = proxy.tunnels();
  EXPECT_FALSE(tunnels.empty());
  for (const auto &target : tunnels) {
    EXPECT_EQ(target, "127.0.0.1:" + std::to_string(site.port));
  }
}

} // namespace
} // namespace inkvoyage::http::testing
