#pragma once
// The remembered answer of the GL renderer probe: the renderer GL gave, and the facts of the
// machine it was found on (`drawing_facts_key`), as one small JSON text.

#include <optional>
#include <string>
#include <string_view>

namespace inkvoyage::platform {

/** The record of `renderer` (empty: GL made no context) found on the machine `key` describes. */
std::string renderer_record(const std::string &key, const std::string &renderer);

/** The renderer a record holds when it was found for `key`; none for another key or bad text. */
std::optional<std::string> recorded_renderer(std::string_view record, const std::string &key);

} // namespace inkvoyage::platform
