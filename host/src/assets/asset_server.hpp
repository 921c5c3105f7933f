#pragma once
// Answers the internal origin's requests from the embedded files.

#include <span>
#include <string>
#include <utility>

#include "assets/embedded_files.hpp"
#include "platform/platform.hpp"
#include "result.hpp"

namespace inkvoyage::assets {

/** Decompresses one embedded file; fails when the stored data is damaged. */
Result<std::string> decompress(const EmbeddedFile &file);

class AssetServer {
public:
  /** Every answer carries `policy` as its Content-Security-Policy. */
  AssetServer(std::span<const EmbeddedFile> files, std::string policy)
      : files_(files), policy_(std::move(policy)) {}

  /** "" and "/" give /index.html; a stored path its file; anything else 404. */
  [[nodiscard]] platform::SchemeResponse serve(const platform::SchemeRequest &request) const;

  [[nodiscard]] const EmbeddedFile *find(std::string_view path) const;

private:
  [[nodiscard]] platform::SchemeResponse plain(int status, std::string text) const;

  std::span<const EmbeddedFile> files_;
  std::string policy_;
};

} // namespace inkvoyage::assets
