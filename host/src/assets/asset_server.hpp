#pragma once
// Answers the internal origin's requests from the embedded files.

#include <span>
#include <string>

#include "assets/embedded_files.hpp"
#include "platform/platform.hpp"
#include "result.hpp"

namespace inkvoyage::assets {

/** Decompresses one embedded file; fails when the stored data is damaged. */
Result<std::string> decompress(const EmbeddedFile &file);

class AssetServer {
public:
  explicit AssetServer(std::span<const EmbeddedFile> files) : files_(files) {}

  /** "" and "/" give /index.html; a stored path its file; anything else 404. */
  [[nodiscard]] platform::SchemeResponse serve(const platform::SchemeRequest &request) const;

  [[nodiscard]] const EmbeddedFile *find(std::string_view path) const;

private:
  std::span<const EmbeddedFile> files_;
};

} // namespace inkvoyage::assets
