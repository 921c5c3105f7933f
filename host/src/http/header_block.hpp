#pragma once
// The header lines of one response as curl hands them over, one call a line: the status line
// starts a block afresh (an interim response, or a redirect's, came before), a folded line
// continues the header above it, and the blank line ends the block.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace inkvoyage::http {

class HeaderBlock {
public:
  /** Takes one raw line, its line end included. True when it was the blank line that ends a block.
   */
  bool line(std::string_view raw);

  /** Names in lower case, values trimmed, in the order they came. */
  const std::vector<std::pair<std::string, std::string>> &headers() const { return headers_; }
  /** A status line has arrived since the block was last cleared. */
  bool status_seen() const { return status_seen_; }
  /** The block set a cookie; taking the mark clears it, so each block is saved once. */
  bool take_cookie_mark() { return std::exchange(sets_cookie_, false); }
  /** The next hop starts with nothing of this one. */
  void clear() { *this = HeaderBlock(); }

private:
  std::vector<std::pair<std::string, std::string>> headers_;
  bool sets_cookie_ = false;
  bool status_seen_ = false;
};

} // namespace inkvoyage::http
