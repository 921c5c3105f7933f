#include "content_rules/private_network_rules.hpp"

#include <fstream>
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

// The shared table (e2e/shared/private-network-cases.json): the addresses of one side, each as
// the engine writes it.
std::vector<std::string> shared_cases(const std::string &side) {
  std::ifstream in(INKVOYAGE_TEST_PRIVATE_NETWORK_CASES);
  const auto table = nlohmann::json::parse(in);
  std::vector<std::string> urls;
  for (const auto &[group, cases] : table.at(side).items()) {
    for (const auto &address : cases) {
      urls.push_back(address.is_array() ? address.at(1).get<std::string>()
                                        : address.get<std::string>());
    }
  }
  return urls;
}

TEST(PrivateNetworkRules, RefuseTheUsersOwnMachineAndNetwork) {
  const RuleList rules(private_network_rule_list(site_origins));
  const auto refused = shared_cases("refused");
  ASSERT_GT(refused.size(), 50u);
  for (const std::string &url : refused) {
    EXPECT_TRUE(rules.blocks(url)) << url;
  }
  // What only the engine's rules meet: the site's own address on another port or scheme or with
  // userinfo, a port written out that the engine would drop, and capitals (the filters ignore
  // letter case).
  for (const char *url : {"https://127.0.0.1:18528/", "https://127.0.0.1:185290/",
                          "http://127.0.0.1:18529/a.jpg", "https://user@127.0.0.1:18529/a.jpg",
                          "http://[::ffff:c0a8:101]:80/", "HTTP://LOCALHOST/"}) {
    EXPECT_TRUE(rules.blocks(url)) << url;
  }
}

TEST(PrivateNetworkRules, LetPublicAddressesAndTheSitesOwnOriginThrough) {
  const RuleList rules(private_network_rule_list(site_origins));
  const auto open = shared_cases("open");
  ASSERT_GT(open.size(), 30u);
  for (const std::string &url : open) {
    EXPECT_FALSE(rules.blocks(url)) << url;
  }
  for (const char *url : {"https://127.0.0.1:18529/images/a.svg", "https://127.0.0.1:18529/",
                          "inkvoyage://app/assets/index.js", "data:image/png;base64,AAAA"}) {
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
