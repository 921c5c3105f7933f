#pragma once
// ASCII letter case, for the protocol tokens the host compares (header names, schemes, hosts,
// methods, file extensions): never the locale's rules, which can map letters outside ASCII.

#include <string>
#include <string_view>

namespace inkvoyage {

constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char &c : out) {
    c = ascii_lower(c);
  }
  return out;
}

inline std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char &c : out) {
    c = ascii_upper(c);
  }
  return out;
}

} // namespace inkvoyage
