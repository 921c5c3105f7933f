/*
 * Pulls the script hashes out of an HTML document by plain text search, without an HTML parser.
 * The policy is cut from its meta tag and its character references are undone; it is then split at
 * semicolons into directives and at white space into words. The order matters: the references
 * themselves contain semicolons and would break the split.
 */
#include "assets/script_hashes.hpp"

#include <sstream>

namespace inkvoyage::assets {

namespace {

// The attribute value as text: the build writes quotes in the policy as character references.
std::string unescape(std::string_view value) {
  static constexpr std::pair<std::string_view, char> references[] = {
      {"&#39;", '\''}, {"&quot;", '"'}, {"&amp;", '&'}};
  std::string out;
  // One pass that doesn't read its own output again: "&amp;#39;" gives "&" and then "#39;" as it
  // stands, not a quote.
  for (std::size_t i = 0; i < value.size();) {
    bool replaced = false;
    for (const auto &[reference, character] : references) {
      if (value.substr(i, reference.size()) == reference) {
        out += character;
        i += reference.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) {
      out += value[i++];
    }
  }
  return out;
}

// The content attribute of the policy's meta tag, or nothing.
std::string policy_of(std::string_view html) {
  constexpr std::string_view marker = "http-equiv=\"Content-Security-Policy\"";
  const std::size_t at = html.find(marker);
  if (at == std::string_view::npos) {
    return {};
  }
  // The marker lies inside the tag, so the search runs back to its "<" and on to its ">"; content
  // may then stand before or after http-equiv.
  const std::size_t tag_start = html.rfind('<', at);
  const std::size_t tag_end = html.find('>', at);
  if (tag_start == std::string_view::npos || tag_end == std::string_view::npos) {
    return {};
  }
  const std::string_view tag = html.substr(tag_start, tag_end - tag_start);
  constexpr std::string_view content = "content=\"";
  const std::size_t value_start = tag.find(content);
  if (value_start == std::string_view::npos) {
    return {};
  }
  const std::size_t from = value_start + content.size();
  const std::size_t to = tag.find('"', from);
  return to == std::string_view::npos ? std::string() : unescape(tag.substr(from, to - from));
}

} // namespace

std::vector<std::string> document_script_hashes(std::string_view html) {
  std::vector<std::string> hashes;
  std::istringstream directives(policy_of(html));
  std::string directive;
  while (std::getline(directives, directive, ';')) {
    std::istringstream words(directive);
    std::string name;
    // An empty directive, as after a closing semicolon, yields no name and is skipped.
    if (!(words >> name) || name != "script-src") {
      continue;
    }
    std::string source;
    while (words >> source) {
      // The size test comes first so that a lone quote can't pass as both the opening and the
      // closing one. Other sources, such as 'self', are passed over.
      if (source.size() > 2 && source.front() == '\'' && source.back() == '\'' &&
          source.compare(1, 7, "sha256-") == 0) {
        // Strips the quotes: 'sha256-abc' is 12 characters long, and the 10 from index 1 are kept.
        hashes.push_back(source.substr(1, source.size() - 2));
      }
    }
  }
  return hashes;
}

} // namespace inkvoyage::assets
