#pragma once
// The interface's built files, stored Brotli-compressed in the program (generated at build time).

#include <cstddef>
#include <span>
#include <string_view>

namespace inkvoyage::assets {

struct EmbeddedFile {
  std::string_view path; // absolute, e.g. "/index.html"
  std::string_view content_type;
  const unsigned char *compressed;
  std::size_t compressed_size;
  std::size_t original_size;
};

/** Every embedded file, sorted by path. Empty in a development build. */
std::span<const EmbeddedFile> embedded_files();

/**
 * The hash sources ("sha256-…") by which the policy of the embedded index.html admits its inline
 * scripts (assets/script_hashes.hpp). Empty in a development build.
 */
std::span<const std::string_view> interface_script_hashes();

} // namespace inkvoyage::assets
