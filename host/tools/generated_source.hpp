#pragma once
// Small helpers shared by the build-time generators.

#include <cstddef>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

namespace inkvoyage::tools {

/** Appends `bytes` as a C array body, 24 numbers a line. */
inline void append_bytes(std::string &out, std::string_view bytes) {
  std::size_t column = 0;
  for (const char c : bytes) {
    out += std::to_string(static_cast<unsigned>(static_cast<unsigned char>(c)));
    out += ',';
    if (++column == 24) {
      out += '\n';
      column = 0;
    }
  }
}

/** A C++ string literal for `text` (paths and MIME types: printable ASCII). */
inline std::string cpp_literal(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
    }
    out += c;
  }
  return out + "\"";
}

/** Writes `content` unless the file already holds it, so unchanged output triggers no rebuild. */
inline bool write_if_changed(const std::string &path, const std::string &content) {
  {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::ostringstream existing;
      existing << in.rdbuf();
      if (existing.str() == content) {
        return true;
      }
    }
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  return static_cast<bool>(out.flush());
}

inline bool read_file(const std::string &path, std::string &content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return false;
  }
  content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

} // namespace inkvoyage::tools
