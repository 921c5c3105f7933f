#pragma once
// Which addresses the web view may never load from: the user's own machine and network. The
// rules are a content rule list in WebKit's content-blocker JSON, which the engine compiles and
// checks before it opens any connection.

#include <string>
#include <string_view>
#include <vector>

namespace inkvoyage::content_rules {

/**
 * The url-filter patterns (regular expressions over the whole URL, matched without regard to
 * letter case) of every http(s) and ws(s) address whose host is a loopback, private, link-local,
 * shared (100.64.0.0/10), benchmarking (198.18.0.0/15), unique-local or unspecified address, an
 * IPv4-mapped IPv6 address, `localhost`, a name under `.localhost`, `.local`, `.internal`,
 * `.home.arpa`, `.lan` or `.localdomain`, or a name of one label (one a resolver completes with
 * the local network's search domain). Written for URLs as the engine writes them:
 * hosts in lower case, IPv4 in dotted decimal, IPv6 in brackets and shortest form.
 */
std::vector<std::string> private_network_patterns();

/** The url-filter of every address of one origin ("scheme://host[:port]"), userinfo excluded. */
std::string origin_pattern(std::string_view origin);

/**
 * The rule list: block every private-network address, then lift the block for `allowed_origins`
 * (the catalogue site's own origin, which test builds serve from loopback, and the interface's).
 */
std::string private_network_rule_list(const std::vector<std::string> &allowed_origins);

} // namespace inkvoyage::content_rules
