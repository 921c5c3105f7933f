#include "content_rules/private_network_rules.hpp"

#include <array>

#include <nlohmann/json.hpp>

namespace inkvoyage::content_rules {

namespace {

// The engine's url-filter language has no alternation, so each scheme pair and each range
// is a pattern of its own; userinfo may stand before the host.
constexpr std::array<std::string_view, 2> scheme_prefixes = {
    R"(^https?://([^/?#@]*@)?)",
    R"(^wss?://([^/?#@]*@)?)",
};

// What follows the host: a port or the path every http(s) and ws(s) URL has.
constexpr std::string_view host_end = "[:/]";

constexpr std::array<std::string_view, 24> private_hosts = {
    // IPv4: this network (0.0.0.0 reaches the machine itself), loopback, private, link-local.
    R"(0\.[0-9]+\.[0-9]+\.[0-9]+)",
    R"(127\.[0-9]+\.[0-9]+\.[0-9]+)",
    R"(10\.[0-9]+\.[0-9]+\.[0-9]+)",
    R"(172\.1[6-9]\.[0-9]+\.[0-9]+)",
    R"(172\.2[0-9]\.[0-9]+\.[0-9]+)",
    R"(172\.3[01]\.[0-9]+\.[0-9]+)",
    R"(192\.168\.[0-9]+\.[0-9]+)",
    R"(169\.254\.[0-9]+\.[0-9]+)",
    // Shared address space 100.64.0.0/10 (carrier-grade NAT, and the mesh VPNs that number the
    // user's own machines from it): second byte 64 to 127.
    R"(100\.6[4-9]\.[0-9]+\.[0-9]+)",
    R"(100\.[7-9][0-9]\.[0-9]+\.[0-9]+)",
    R"(100\.1[01][0-9]\.[0-9]+\.[0-9]+)",
    R"(100\.12[0-7]\.[0-9]+\.[0-9]+)",
    // Benchmarking 198.18.0.0/15: never public, sometimes a lab or a router's own network.
    R"(198\.1[89]\.[0-9]+\.[0-9]+)",
    // IPv6: unspecified and loopback, IPv4-mapped (any IPv4 address in another spelling),
    // unique-local fc00::/7, link-local fe80::/10 and the old site-local fec0::/10. A first group
    // of four digits is the only spelling of these prefixes in the shortest form.
    R"(\[::1?\])",
    R"(\[::ffff:[0-9a-f:.]*\])",
    R"(\[f[cd][0-9a-f][0-9a-f]:[0-9a-f:.]*\])",
    R"(\[fe[89a-f][0-9a-f]:[0-9a-f:.]*\])",
    // Names that stand for this machine or the local network, with or without the final dot.
    R"(([^/?#@:]*\.)?localhost\.?)",
    R"([^/?#@:]*\.local\.?)",
    R"([^/?#@:]*\.internal\.?)",
    R"([^/?#@:]*\.home\.arpa\.?)",
    // What home routers name their network when it has no name of its own.
    R"([^/?#@:]*\.lan\.?)",
    R"([^/?#@:]*\.localdomain\.?)",
    // A name of one label: resolvers complete it with the local network's search domain.
    R"([^/?#@:.\[\]]+\.?)",
};

bool is_regex_special(char c) {
  constexpr std::string_view special = R"(\^$.|?*+()[]{})";
  return special.find(c) != std::string_view::npos;
}

} // namespace

std::vector<std::string> private_network_patterns() {
  std::vector<std::string> patterns;
  patterns.reserve(scheme_prefixes.size() * private_hosts.size());
  for (const std::string_view prefix : scheme_prefixes) {
    for (const std::string_view host : private_hosts) {
      std::string pattern(prefix);
      pattern += host;
      pattern += host_end;
      patterns.push_back(std::move(pattern));
    }
  }
  return patterns;
}

std::string origin_pattern(std::string_view origin) {
  std::string pattern = "^";
  for (const char c : origin) {
    if (is_regex_special(c)) {
      pattern += '\\';
    }
    pattern += c;
  }
  // The closing slash keeps port 8 from admitting port 80 and a host from admitting its
  // longer namesakes.
  pattern += '/';
  return pattern;
}

std::string private_network_rule_list(const std::vector<std::string> &allowed_origins) {
  nlohmann::json rules = nlohmann::json::array();
  for (const std::string &pattern : private_network_patterns()) {
    rules.push_back({{"trigger", {{"url-filter", pattern}}}, {"action", {{"type", "block"}}}});
  }
  for (const std::string &origin : allowed_origins) {
    rules.push_back({{"trigger", {{"url-filter", origin_pattern(origin)}}},
                     {"action", {{"type", "ignore-previous-rules"}}}});
  }
  return rules.dump();
}

} // namespace inkvoyage::content_rules
