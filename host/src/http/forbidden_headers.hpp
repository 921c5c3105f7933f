#pragma once
// Request headers a page may not set (the Fetch standard's forbidden request-header names), and
// the syntax a header must have before it is put on the wire.

#include <string_view>

namespace inkvoyage::http {

// True for names the host drops silently, compared without regard to case.
bool is_forbidden_header(std::string_view name);

// True for response headers a page never sees (the cookies the jar keeps), without regard to case.
bool is_forbidden_response_header(std::string_view name);

// True when `name` is an HTTP token and `value` holds no CR, LF or NUL, so that the pair cannot
// split into further header lines.
bool is_valid_header(std::string_view name, std::string_view value);

} // namespace inkvoyage::http
