/*
 * Decides which headers may pass, with one name filter for requests, another for responses and a
 * separate syntax check. The filters lower-case the name before comparing, so the names and
 * prefixes they compare with must be written in lower case.
 */
#include "http/forbidden_headers.hpp"

#include <array>
#include <string>

#include "ascii.hpp"

namespace inkvoyage::http {
namespace {

// The count is part of the type: a further name needs a higher number, or the array does not
// compile.
constexpr std::array<std::string_view, 21> forbidden_names{
    "accept-charset",
    "accept-encoding",
    "access-control-request-headers",
    "access-control-request-method",
    "connection",
    "content-length",
    "cookie",
    "cookie2",
    "date",
    "dnt",
    "expect",
    "host",
    "keep-alive",
    "origin",
    "referer",
    "set-cookie",
    "te",
    "trailer",
    "transfer-encoding",
    "upgrade",
    "via",
};

bool is_token_char(unsigned char c) {
  if (c >= '0' && c <= '9') {
    return true;
  }
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
    return true;
  }
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

} // namespace

bool is_forbidden_header(std::string_view name) {
  const std::string key = ascii_lower(name);
  // The prefixes cover whole families of names, so "Sec-Fetch-Mode" is caught without a table
  // entry.
  if (key.starts_with("proxy-") || key.starts_with("sec-")) {
    return true;
  }
  for (std::string_view forbidden : forbidden_names) {
    if (key == forbidden) {
      return true;
    }
  }
  return false;
}

bool is_forbidden_response_header(std::string_view name) {
  const std::string key = ascii_lower(name);
  return key == "set-cookie" || key == "set-cookie2";
}

// An empty value is accepted, but an empty name is not.
bool is_valid_header(std::string_view name, std::string_view value) {
  if (name.empty()) {
    return false;
  }
  for (unsigned char c : name) {
    if (!is_token_char(c)) {
      return false;
    }
  }
  for (char c : value) {
    if (c == '\r' || c == '\n' || c == '\0') {
      return false;
    }
  }
  return true;
}

} // namespace inkvoyage::http
