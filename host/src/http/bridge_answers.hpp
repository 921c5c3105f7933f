#pragma once
// What the interface is answered about a response, over the bridge, which carries JSON text: the
// response's head once its headers are in, then its body as pieces of text and an end mark.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "http/header_block.hpp"

namespace inkvoyage::http {

/**
 * {status, statusText, url, headers, rid}: the headers as [name, value] pairs in the order they
 * came, without those a page's fetch never sees; `rid` names the body to read.
 */
nlohmann::json response_answer(long status, std::string url, const HeaderBlock &block,
                               std::uint64_t body_id);

/**
 * A body piece is base64 of its bytes followed by a zero byte; the end is base64 of a single 0x01
 * byte, so that no piece can be taken for it.
 */
std::string body_piece_text(std::string_view piece);
const std::string &body_end_text();

} // namespace inkvoyage::http
