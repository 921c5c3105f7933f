/*
 * Writes and reads the record as a JSON object with two strings, the machine key and the renderer.
 * Reading treats malformed text, a missing field and a different key alike, as no record.
 */
#include "platform/renderer_record.hpp"

#include <nlohmann/json.hpp>

namespace inkvoyage::platform {

std::string renderer_record(const std::string &key, const std::string &renderer) {
  // Replacing invalid UTF-8 keeps a driver's odd bytes from making the record unwritable.
  return nlohmann::json{{"key", key}, {"renderer", renderer}}.dump(
             2, ' ', false, nlohmann::json::error_handler_t::replace) +
         "\n";
}

std::optional<std::string> recorded_renderer(std::string_view record, const std::string &key) {
  // With exceptions off, bad text parses to a discarded value, which the object test below
  // rejects.
  const nlohmann::json parsed = nlohmann::json::parse(record, nullptr, false);
  if (!parsed.is_object()) {
    return std::nullopt;
  }
  const auto found_key = parsed.find("key");
  const auto renderer = parsed.find("renderer");
  // The order matters: presence is tested before dereferencing, and the type before get_ref, which
  // throws on a non-string.
  if (found_key == parsed.end() || renderer == parsed.end() || !found_key->is_string() ||
      !renderer->is_string() || found_key->get_ref<const std::string &>() != key) {
    return std::nullopt;
  }
  return renderer->get<std::string>();
}

} // namespace inkvoyage::platform
