#include "content_rules/private_network_rules.hpp"

#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace inkvoyage::content_rules {
namespace {

// Reads the rule list as the engine does: the last matching rule of a kind decides, a block
// is lifted by a later ignore-previous-rules, and url-filters ignore letter case.
class RuleList {
public:
  explicit RuleList(const std::string &json) {
    for (const auto &rule : nlohmann::json::parse(json)) {
      rules_.push_back({std::regex(rule.at("trigger").at("url-filter").get<std::string>(),
                                   std::regex::ECMAScript | std::regex::icase),
                        rule.at("action").at("type").get<std::string>() == "block"});
    }
  }

  [[nodiscard]] bool blocks(const std::string &url) const {
    bool blocked = false;
    for (const Rule &rule : rules_) {
      if (std::regex_search(url, rule.filter)) {
        blocked = rule.block;
      }
    }
    return blocked;
  }

private:
  struct Rule {
    std::regex filter;
    bool block;
  };
  std::vector<Rule> rules_;
};

const std::vector<std::string> site_origins = {"https://127.0.0.1:18529", "inkvoyage://app"};

TEST(PrivateNetworkRules, RefuseTheUsersOwnMachineAndNetwork) {
  const RuleList rules(private_network_rule_list(site_origins));
  // Addresses as the engine writes them (hosts lower case, IPv4 dotted, IPv6 shortest).
  const char *refused[] = {
      // loopback, on any port and scheme the page could name
      "http://127.0.0.1:18530/a.jpg",
      "https://127.0.0.1:18530/a.jpg",
      "https://127.0.0.1/a.jpg",
      "https://127.255.255.254:8080/",
      "wss://127.0.0.1:18530/socket",
      "ws://127.0.0.1/",
      // the site's address on another port, another scheme, or with userinfo
      "https://127.0.0.1:18528/",
      "https://127.0.0.1:185290/",
      "http://127.0.0.1:18529/a.jpg",
      "https://user@127.0.0.1:18529/a.jpg",
      "https://user:pass@192.168.1.1/",
      // this network and the private ranges at both ends
      "http://0.0.0.0:8000/",
      "https://0.1.2.3/",
      "http://10.0.0.1/",
      "http://10.255.255.255/",
      "http://172.16.0.1/",
      "http://172.20.4.4/",
      "http://172.31.255.255/",
      "http://192.168.0.1/admin",
      "http://169.254.169.254/latest/meta-data/",
      // IPv6
      "http://[::1]/",
      "https://[::1]:18529/",
      "http://[::]/",
      "http://[::ffff:7f00:1]/",
      "http://[::ffff:c0a8:101]:80/",
      "http://[fc00::1]/",
      "http://[fd12:3456:789a::1]/",
      "http://[fe80::1]/",
      "http://[febf::1]/",
      "http://[fec0::1]/",
      // names
      "http://localhost/",
      "http://localhost:3000/",
      "https://localhost./",
      "https://api.localhost/",
      "http://printer.local/",
      "http://printer.local./scan",
      "http://db.internal:5432/",
      "http://nas.home.arpa/",
      "http://router/",
      "http://router.:8080/",
      "HTTP://LOCALHOST/",
  };
  for (const char *url : refused) {
    EXPECT_TRUE(rules.blocks(url)) << url;
  }
}

TEST(PrivateNetworkRules, LetPublicAddressesAndTheSitesOwnOriginThrough) {
  const RuleList rules(private_network_rule_list(site_origins));
  const char *allowed[] = {
      "https://127.0.0.1:18529/images/a.svg",
      "https://127.0.0.1:18529/",
      "inkvoyage://app/assets/index.js",
      "https://readallcomics.com/wp-content/a.jpg",
      "https://i0.wp.com/readallcomics.com/a.jpg",
      "https://1.2.3.4/a.jpg",
      "https://8.8.8.8/",
      "https://11.0.0.1/",
      "https://100.64.0.1/",
      "https://126.255.255.255/",
      "https://128.0.0.1/",
      "https://172.15.0.1/",
      "https://172.32.0.1/",
      "https://192.167.1.1/",
      "https://192.169.1.1/",
      "https://169.253.1.1/",
      "https://[2001:db8::1]/",
      "https://[fb00::1]/",
      "https://[fe7f::1]/",
      "https://[fc0::1]/", // the first group is 0x0fc0, outside fc00::/7
      "https://[::2]/",
      "https://127.example.com/",
      "https://10.example.com/a.jpg",
      "https://local.example.com/",
      "https://localhost.example.com/",
      "https://example.com/localhost/",
      "https://example.com/?next=http://127.0.0.1/",
      "https://cdn.example.com/10.0.0.1/a.jpg",
      "https://example.com:8443/a.jpg",
      "data:image/png;base64,AAAA",
  };
  for (const char *url : allowed) {
    EXPECT_FALSE(rules.blocks(url)) << url;
  }
}

TEST(PrivateNetworkRules, WithoutAnAllowedOriginTheSiteOnLoopbackIsRefusedToo) {
  const RuleList rules(private_network_rule_list({}));
  EXPECT_TRUE(rules.blocks("https://127.0.0.1:18529/images/a.svg"));
  EXPECT_FALSE(rules.blocks("https://readallcomics.com/a.jpg"));
}

TEST(PrivateNetworkRules, AnOriginPatternMatchesThatOriginOnly) {
  struct Case {
    const char *origin;
    const char *url;
    bool matches;
  };
  const Case cases[] = {
      {"https://127.0.0.1:18529", "https://127.0.0.1:18529/x", true},
      {"https://127.0.0.1:18529", "https://127.0.0.1:185290/x", false},
      {"https://127.0.0.1:18529", "https://127.0.0.1:1852/x", false},
      {"https://127.0.0.1:18529", "https://127a0a0a1:18529/x", false},
      {"https://127.0.0.1:18529", "http://127.0.0.1:18529/x", false},
      {"https://127.0.0.1:18529", "https://evil.example/https://127.0.0.1:18529/", false},
      {"https://[::1]:8443", "https://[::1]:8443/", true},
      {"https://[::1]:8443", "https://[::12]:8443/", false},
      {"http://127.0.0.1:1420", "http://127.0.0.1:1420/src/main.tsx", true},
  };
  for (const Case &c : cases) {
    const std::regex pattern(origin_pattern(c.origin), std::regex::ECMAScript | std::regex::icase);
    EXPECT_EQ(std::regex_search(c.url, pattern), c.matches) << c.origin << " " << c.url;
  }
}

} // namespace
} // namespace inkvoyage::content_rules
