/*
 * Turns a response into what the bridge carries: a JSON head without cookie headers, and base64
 * texts for the body.
 */
#include "http/bridge_answers.hpp"

#include <utility>

#include "http/base64.hpp"
#include "http/forbidden_headers.hpp"
#include "http/reason_phrases.hpp"

namespace inkvoyage::http {

nlohmann::json response_answer(long status, std::string url, const HeaderBlock &block,
                               std::uint64_t body_id) {
  nlohmann::json headers = nlohmann::json::array();
  for (const auto &[name, value] : block.headers()) {
    if (!is_forbidden_response_header(name)) {
      headers.push_back(nlohmann::json::array({name, value}));
    }
  }
  return {
      {"status", status},      {"statusText", std::string(reason_phrase(status))},
      {"url", std::move(url)}, {"headers", std::move(headers)},
      {"rid", body_id},
  };
}

std::string body_piece_text(std::string_view piece) {
  std::string bytes;
  bytes.reserve(piece.size() + 1);
  bytes.append(piece);
  // Even an empty piece thus has a text, "AA==", and a piece holding just 0x01 becomes "AQA=",
  // which differs from the end mark "AQ==".
  bytes.push_back('\0');
  return base64_encode(bytes);
}

const std::string &body_end_text() {
  // Encoded on the first call and kept, so the returned reference stays valid.
  static const std::string text = base64_encode(std::string_view("\x01", 1));
  return text;
}

} // namespace inkvoyage::http
