#pragma once
// Standard base64 (RFC 4648, with padding), for body pieces carried as JSON strings.

#include <string>
#include <string_view>

namespace inkvoyage::http {

std::string base64_encode(std::string_view bytes);

} // namespace inkvoyage::http
