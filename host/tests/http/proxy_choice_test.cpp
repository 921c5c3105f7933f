#include <gtest/gtest.h>

#include "http/proxy_choice.hpp"

namespace inkvoyage::http {
namespace {

TEST(CurlProxy, TakesTheFirstProxyCurlCanUse) {
  struct Case {
    std::vector<std::string> system;
    std::string proxy; // "!" for none usable
  };
  const std::vector<Case> cases{
      {{"direct://"}, ""},
      {{"http://127.0.0.1:3128"}, "http://127.0.0.1:3128"},
      {{"http://u:p@proxy.example:8080", "direct://"}, "http://u:p@proxy.example:8080"},
      {{"HTTP://proxy.example:8080"}, "http://proxy.example:8080"},
      {{"https://proxy.example:443"}, "https://proxy.example:443"},
      {{"socks://proxy.example:1080"}, "socks5h://proxy.example:1080"},
      {{"socks5://proxy.example:1080"}, "socks5h://proxy.example:1080"},
      {{"socks4a://proxy.example:1080"}, "socks4a://proxy.example:1080"},
      {{"socks4://proxy.example:1080"}, "socks4://proxy.example:1080"},
      {{"gopher://proxy.example:70", "http://[::1]:3128"}, "http://[::1]:3128"},
      {{"ftp://proxy.example:21", "direct://"}, ""},
      {{"http://", "://x", "nonsense"}, "!"},
      {{}, "!"},
  };
  for (const auto &c : cases) {
    auto chosen = curl_proxy(c.system);
    if (c.proxy == "!") {
      ASSERT_FALSE(chosen.ok()) << *chosen;
      EXPECT_EQ(chosen.error(), "no usable proxy among the system's settings");
    } else {
      ASSERT_TRUE(chosen.ok()) << chosen.error();
      EXPECT_EQ(*chosen, c.proxy);
    }
  }
}

} // namespace
} // namespace inkvoyage::http
