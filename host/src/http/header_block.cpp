/*
 * Collects a response's headers from raw lines, sorting each by how it begins or by its colon.
 */
#include "http/header_block.hpp"

#include "ascii.hpp"

namespace inkvoyage::http {

namespace {

std::string_view trim(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && space(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && space(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

} // namespace

bool HeaderBlock::line(std::string_view raw) {
  const std::string_view line = trim(raw);
  if (line.empty()) {
    return true;
  }
  if (line.starts_with("HTTP/")) {
    headers_.clear();
    sets_cookie_ = false;
    status_seen_ = true;
  } else if ((raw.front() == ' ' || raw.front() == '\t') && !headers_.empty()) {
    // The test above looks at the raw line, because trimming has already removed the leading blank
    // that marks a fold.
    headers_.back().second += ' ';
    headers_.back().second += line;
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    std::string name = ascii_lower(trim(line.substr(0, colon)));
    sets_cookie_ = sets_cookie_ || name == "set-cookie";
    headers_.emplace_back(std::move(name), std::string(trim(line.substr(colon + 1))));
  }
  return false;
}

} // namespace inkvoyage::http
