/*
 * Maps a path's last extension to a MIME type through a fixed table, ignoring ASCII case and
 * falling back to a generic binary type.
 */
#include "assets/content_type.hpp"

#include <array>
#include <utility>

#include "ascii.hpp"

namespace inkvoyage::assets {

std::string_view content_type_for(std::string_view path) {
  // Keys must be lower case with their dot, since only the path's side is folded before comparing.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> types{{
      {".html", "text/html"},
      {".htm", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".svg", "image/svg+xml"},
      {".ico", "image/vnd.microsoft.icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain"},
      {".wasm", "application/wasm"},
  }};
  const std::size_t slash = path.rfind('/');
  // Cutting the directories off first keeps a dot in a folder name from counting: "/v1.2/readme"
  // has no extension.
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) {
    return "application/octet-stream";
  }
  // The last dot decides, so "app.min.js" gives ".js".
  const std::string_view extension = name.substr(dot);
  for (const auto &[known, type] : types) {
    // Equal lengths let the loop index both texts by i, and keep ".htm" from matching ".html".
    if (known.size() == extension.size()) {
      bool same = true;
      for (std::size_t i = 0; i < known.size(); ++i) {
        if (ascii_lower(extension[i]) != known[i]) {
          same = false;
          break;
        }
      }
      if (same) {
        return type;
      }
    }
  }
  return "application/octet-stream";
}

} // namespace inkvoyage::assets
