// The HTTP client behind the proxy the system's settings name, looked up by the platform (GLib)
// from the proxy variables these tests set: pages load through the proxy's tunnel to the site
// and nowhere else, no_proxy is honoured, and a proxy that refuses or cannot be reached reads as
// a sending error. Where the system's answer and the environment differ (a desktop whose
// settings ignore the variables), the system's answer alone decides; a lookup that hangs ends
// the request within its connect limit.

#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include <gtest/gtest.h>

#include "connect_proxy.hpp"
#include "facility_harness.hpp"
#include "platform/platform.hpp"

namespace inkvoyage::http::testing {
namespace {

// Sets the proxy variables for one case and puts back what was there.
class ProxyVariables {
public:
  ProxyVariables(const std::string &https_proxy, const std::string &no_proxy) {
    for (const char *name : names) {
      const char *value = std::getenv(name);
      saved_.emplace_back(name, value != nullptr ? std::optional<std::string>(value)
                                                 : std::optional<std::string>());
      ::unsetenv(name);
    }
    if (!https_proxy.empty()) {
      ::setenv("https_proxy", https_proxy.c_str(), 1);
    }
    if (!no_proxy.empty()) {
      ::setenv("no_proxy", no_proxy.c_str(), 1);
    }
  }
  ~ProxyVariables() {
    for (const auto &[name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  ProxyVariables(const ProxyVariables &) = delete;
  ProxyVariables &operator=(const ProxyVariables &) = delete;

private:
  static constexpr const char *names[] = {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY",
                                          "all_proxy",   "ALL_PROXY",   "no_proxy",   "NO_PROXY"};
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class SystemProxy : public ::testing::Test {
protected:
  FixtureSite site = fixture_site();
  std::string site_target = "127.0.0.1:" + std::to_string(site.port);

  // A client whose proxy is whatever the system's settings give now.
  [[nodiscard]] HttpConfig config() const {
    auto config = site_config(site);
    config.proxy_lookup = platform::system_proxy_lookup();
    return config;
  }
};

TEST_F(SystemProxy, TheLookupFollowsTheProxyVariables) {
  struct Case {
    std::string https_proxy;
    std::string no_proxy;
    std::vector<std::string> proxies;
  };
  const std::vector<Case> cases{
      {"", "", {"direct://"}},
      {"http://127.0.0.1:3128", "", {"http://127.0.0.1:3128"}},
      {"http://user:secret@127.0.0.1:3128", "", {"http://user:secret@127.0.0.1:3128"}},
      {"http://127.0.0.1:3128", "127.0.0.1", {"direct://"}},
      {"http://127.0.0.1:3128", "localhost,127.0.0.1", {"direct://"}},
      {"http://127.0.0.1:3128", "example.org,localhost", {"http://127.0.0.1:3128"}},
  };
  const auto lookup = platform::system_proxy_lookup();
  for (const auto &c : cases) {
    SCOPED_TRACE("https_proxy=" + c.https_proxy + " no_proxy=" + c.no_proxy);
    ProxyVariables variables(c.https_proxy, c.no_proxy);
    auto proxies = lookup(site.url);
    ASSERT_TRUE(proxies.ok()) << proxies.error();
    EXPECT_EQ(*proxies, c.proxies);
  }
}

TEST_F(SystemProxy, LoadsPagesThroughTheProxysTunnelToTheSite) {
  ConnectProxy proxy;
  ProxyVariables variables(proxy.url(), "");
  Client client(config());
  clear_access_log(site);
  for (const std::string page : {"batman-v1-annual-001/", "category/batman/", "?redirect=2"}) {
    auto body = client.text(site.url + page);
    ASSERT_TRUE(body.ok()) << page << ": " << body.error();
    EXPECT_FALSE(body->empty()) << page;
  }
  EXPECT_EQ(access_log(site).size(), 5u); // three pages, two of them redirects
  const auto tunnels = proxy.tunnels();
  ASSERT_FALSE(tunnels.empty());
  for (const auto &target : tunnels) {
    EXPECT_EQ(target, site_target);
  }
}

TEST_F(SystemProxy, GoesDirectWhereNoProxyCoversTheSite) {
  ConnectProxy proxy;
  ProxyVariables variables(proxy.url(), "localhost,127.0.0.1");
  Client client(config());
  auto body = client.text(site.url + "category/batman/");
  ASSERT_TRUE(body.ok()) << body.error();
  EXPECT_TRUE(proxy.tunnels().empty());
}

TEST_F(SystemProxy, AProxyThatRefusesOrCannotBeReachedIsASendingError) {
  ConnectProxy refusing(ConnectProxy::Mode::refuse);
  struct Case {
    std::string name;
    std::string proxy;
  };
  const std::vector<Case> cases{
      {"refuses the tunnel", refusing.url()},
      {"nothing listens", "http://127.0.0.1:" + std::to_string(unused_port())},
      {"its name does not resolve", "http://nonexistent.invalid:3128"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ProxyVariables variables(c.proxy, "");
    Client client(config());
    const std::string url = site.url + "category/batman/";
    auto response = client.get(url);
    ASSERT_FALSE(response.ok());
    EXPECT_EQ(response.error(), "error sending request for url (" + url + ")");
  }
  // The refusal came from the proxy, asked for the site.
  EXPECT_EQ(refusing.tunnels(), std::vector<std::string>{site_target});
}

// The system's answer as a desktop whose settings ignore the environment gives it.
ProxyLookup answering(std::vector<std::string> proxies) {
  return [proxies = std::move(proxies)](const std::string &) -> Result<std::vector<std::string>> {
    return proxies;
  };
}

TEST_F(SystemProxy, TheEnvironmentNeverOverridesTheSystemsAnswer) {
  ConnectProxy proxy;
  const std::string url = site.url + "category/batman/";
  {
    // The system names a proxy nothing listens on; no_proxy in the environment covers the site.
    ProxyVariables variables("", "127.0.0.1,localhost");
    auto dead = site_config(site);
    dead.proxy_lookup = answering({"http://127.0.0.1:" + std::to_string(unused_port())});
    Client client(dead);
    auto response = client.get(url);
    ASSERT_FALSE(response.ok()) << "went direct past the system's proxy";
    EXPECT_EQ(response.error(), "error sending request for url (" + url + ")");
  }
  {
    // The system says direct; the environment names a proxy.
    ProxyVariables variables(proxy.url(), "");
    auto direct = site_config(site);
    direct.proxy_lookup = answering({"direct://"});
    Client client(direct);
    auto body = client.text(url);
    ASSERT_TRUE(body.ok()) << body.error();
    EXPECT_TRUE(proxy.tunnels().empty());
  }
  {
    // The system names the proxy; no_proxy in the environment covers the site.
    ProxyVariables variables("", "127.0.0.1,localhost");
    auto proxied = site_config(site);
    proxied.proxy_lookup = answering({proxy.url()});
    Client client(proxied);
    auto body = client.text(url);
    ASSERT_TRUE(body.ok()) << body.error();
    EXPECT_EQ(proxy.tunnels(), std::vector<std::string>{site_target});
  }
}

TEST_F(SystemProxy, ALookupThatHangsEndsTheRequestWithinItsConnectLimit) {
  // A PAC or WPAD fetch, or a desktop service, that never answers; let go at the end.
  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
  };
  auto gate = std::make_shared<Gate>();
  auto config = site_config(site);
  config.proxy_lookup = [gate](const std::string &) -> Result<std::vector<std::string>> {
    std::unique_lock lock(gate->mutex);
    gate->opened.wait(lock, [&] { return gate->open; });
    return std::vector<std::string>{"direct://"};
  };
  {
    Client client(config);
    const std::string url = site.url + "category/batman/";
    const json args = {
        {"method", "GET"}, {"url", url}, {"headers", json::array()}, {"connectTimeout", 1000}};
    auto request = client.call("http_fetch", args);
    ASSERT_TRUE(request.ok()) << request.error();
    const auto began = std::chrono::steady_clock::now();
    auto sent = client.call("http_send", {{"rid", *request}});
    const auto took = std::chrono::steady_clock::now() - began;
    ASSERT_FALSE(sent.ok());
    EXPECT_EQ(sent.error(), "error sending request for url (" + url + ")");
    RecordProperty(
        "hanging lookup ended after",
        std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()) +
            " ms");
    EXPECT_GE(took, 1000ms);
    EXPECT_LT(took, 4000ms);
    // The failure is remembered for a while: the next request fails at once.
    auto again = client.call("http_fetch", args);
    ASSERT_TRUE(again.ok());
    const auto next = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.call("http_send", {{"rid", *again}}).ok());
    EXPECT_LT(std::chrono::steady_clock::now() - next, 500ms);
    // The client ends at once, the lookup still hanging.
  }
  {
    std::lock_guard guard(gate->mutex);
    gate->open = true;
  }
  gate->opened.notify_all();
}

} // namespace
} // namespace inkvoyage::http::testing
