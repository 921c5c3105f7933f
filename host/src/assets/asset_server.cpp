/*
 * Answers requests from the compressed files: the path is cut down, looked up by binary search,
 * and the match decompressed afresh for each request. The server keeps a view of the files, not a
 * copy, so their storage must outlive it.
 */
#include "assets/asset_server.hpp"

#include <algorithm>

#include <brotli/decode.h>

namespace inkvoyage::assets {

Result<std::string> decompress(const EmbeddedFile &file) {
  std::string out(file.original_size, '\0');
  // Goes in as the buffer's capacity and comes back as the bytes written; a shorter result counts
  // as damage too.
  std::size_t out_size = out.size();
  const BrotliDecoderResult result =
      BrotliDecoderDecompress(file.compressed_size, file.compressed, &out_size,
                              reinterpret_cast<std::uint8_t *>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || out_size != file.original_size) {
    return Error{"damaged embedded file: " + std::string(file.path)};
  }
  return out;
}

// Every answer carries the policy: a worker takes its policy from its own script's response.
platform::SchemeResponse AssetServer::plain(int status, std::string text) const {
  return {status, "text/plain", std::move(text), {{"Content-Security-Policy", policy_}}};
}

const EmbeddedFile *AssetServer::find(std::string_view path) const {
  // The search relies on files_ being sorted by path; it yields the first path not less than the
  // wanted one, hence the equality check.
  const auto found = std::lower_bound(
      files_.begin(), files_.end(), path,
      [](const EmbeddedFile &file, std::string_view wanted) { return file.path < wanted; });
  if (found == files_.end() || found->path != path) {
    return nullptr;
  }
  return &*found;
}

platform::SchemeResponse AssetServer::serve(const platform::SchemeRequest &request) const {
  std::string_view path = request.path;
  // Drops query and fragment: "/a.js?v=1#x" has them at 5 and 9, leaving "/a.js". A missing mark
  // gives npos, the largest value, so the other wins.
  path = path.substr(0, std::min(path.find('?'), path.find('#')));
  if (path.empty() || path == "/") {
    path = "/index.html";
  }
  const EmbeddedFile *file = find(path);
  if (file == nullptr) {
    return plain(404, "not found");
  }
  Result<std::string> body = decompress(*file);
  if (!body.ok()) {
    return plain(500, body.error());
  }
  return {200,
          std::string(file->content_type),
          std::move(*body),
          {{"Content-Security-Policy", policy_}}};
}

} // namespace inkvoyage::assets
