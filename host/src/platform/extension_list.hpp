#pragma once
// GL and EGL name their extensions as one text of space-separated words.

#include <string_view>

namespace inkvoyage::platform {

/** Whether `list` (which may be null) names `word` as one of its words. */
inline bool has_extension(const char *list, std::string_view word) {
  std::string_view text = list != nullptr ? list : "";
  while (!text.empty()) {
    const std::size_t end = text.find(' ');
    if (text.substr(0, end) == word) {
      return true;
    }
    if (end == std::string_view::npos) {
      break;
    }
    text.remove_prefix(end + 1);
  }
  return false;
}

} // namespace inkvoyage::platform
