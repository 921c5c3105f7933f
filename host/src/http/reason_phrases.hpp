#pragma once
// Standard reason phrases by status code, so that what the interface shows never depends on the
// text a server puts on its status line.

#include <string_view>

namespace inkvoyage::http {

// The phrase registered for `status`, or the empty text for a code without one.
std::string_view reason_phrase(long status);

} // namespace inkvoyage::http
