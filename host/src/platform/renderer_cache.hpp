#pragma once
// The GL renderer probe's answer, asked once per machine: kept in a file of the app's cache
// folder and asked again only when the machine's facts change.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace inkvoyage::platform {

using RendererProbe = std::function<std::optional<std::string>()>;

struct RememberedRenderer {
  // As `DrawingFacts::gl_renderer`; none when the probe could not ask.
  std::optional<std::string> renderer;
  // Read from the file, without probing.
  bool remembered = false;
};

/**
 * The renderer `file` holds for `key`; otherwise `probe()`'s answer, written to `file` (its
 * folder made when missing) for the next start. A file that cannot be read or written, or none
 * (an empty path), costs a probe, never the start.
 */
RememberedRenderer remembered_renderer(const std::filesystem::path &file, const std::string &key,
                                       const RendererProbe &probe);

} // namespace inkvoyage::platform
