/*
 * Turns the JSON arguments of a fetch into a RequestSpec, or into the first error met.
 * read_fetch_request runs one reader after another for method, url, headers and timeout, and asks
 * the scope about the url last, so a malformed argument is reported before a refused url.
 * read_id_argument stands apart and serves commands that carry just an id.
 */
#include "http/fetch_request.hpp"

#include <cmath>
#include <limits>

#include "ascii.hpp"
#include "bridge/arguments.hpp"
#include "http/forbidden_headers.hpp"

namespace inkvoyage::http {
namespace {

using bridge::find_argument;
using bridge::invalid_argument;
using bridge::text_argument;
using nlohmann::json;

constexpr std::string_view fetch_command = "http_fetch";

// Checks the method as a header name with an empty value, since both follow the HTTP token syntax.
// Case is folded for the six listed methods alone: "get" becomes "GET", while "patch" stays
// "patch".
Result<std::string> method_arg(const json &args) {
  auto text = text_argument(fetch_command, args, "method");
  if (!text.ok()) {
    return text;
  }
  std::string method = *text;
  if (method.empty() || !is_valid_header(method, "")) {
    return invalid_argument(fetch_command, "method", "not an HTTP method");
  }
  const std::string upper = ascii_upper(method);
  // Compared in upper case, so "connect" is refused too.
  if (upper == "CONNECT" || upper == "TRACE" || upper == "TRACK") {
    return invalid_argument(fetch_command, "method", method + " is not allowed");
  }
  for (const char *standard : {"DELETE", "GET", "HEAD", "OPTIONS", "POST", "PUT"}) {
    if (upper == standard) {
      return upper;
    }
  }
  return method;
}

// Pairs of strings; syntactically broken pairs are refused, forbidden names dropped silently.
Result<HeaderList> headers_arg(const json &args) {
  auto value = find_argument(fetch_command, args, "headers");
  if (!value.ok()) {
    return Error{value.error()};
  }
  const json &list = **value;
  if (!list.is_array()) {
    return invalid_argument(fetch_command, "headers", "expected a list of [name, value] pairs");
  }
  HeaderList headers;
  for (const json &pair : list) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
      return invalid_argument(fetch_command, "headers", "expected a list of [name, value] pairs");
    }
    auto name = pair[0].get<std::string>();
    auto text = pair[1].get<std::string>();
    // Surrounding whitespace is not part of a header value.
    const auto edge = text.find_first_not_of(" \t");
    // For " a b\t" the first kept index is 1 and the last is 3, so 3 - 1 + 1 = 3 characters
    // remain: "a b". A value of blanks alone becomes empty; it is handled apart because substr
    // throws on npos.
    text =
        edge == std::string::npos ? "" : text.substr(edge, text.find_last_not_of(" \t") - edge + 1);
    // Comes before the forbidden-name test, so a broken value fails the whole request even under a
    // name that would have been dropped.
    if (!is_valid_header(name, text)) {
      return invalid_argument(fetch_command, "headers", "invalid header " + json(name).dump());
    }
    if (!is_forbidden_header(name)) {
      headers.emplace_back(std::move(name), std::move(text));
    }
  }
  return headers;
}

Result<long> timeout_arg(const json &args) {
  auto value = find_argument(fetch_command, args, "connectTimeout", false);
  if (!value.ok()) {
    return Error{value.error()};
  }
  if (*value == nullptr) {
    return 0L;
  }
  const json &timeout = **value;
  if (!timeout.is_number() || timeout.get<double>() < 0) {
    return invalid_argument(fetch_command, "connectTimeout",
                            "expected a non-negative number of ms");
  }
  // Rounds up, so that 0.2 ms becomes 1 and not 0, which would select curl's default.
  const double ms = std::ceil(timeout.get<double>());
  // The limit is compared as a double before the cast, because casting a value too large for long
  // is undefined. Larger timeouts are held at the maximum.
  return ms >= static_cast<double>(std::numeric_limits<long>::max())
             ? std::numeric_limits<long>::max()
             : static_cast<long>(ms);
}

} // namespace

Result<RequestSpec> read_fetch_request(const json &args, const RequestScope &scope) {
  auto method = method_arg(args);
  if (!method.ok()) {
    return Error{method.error()};
  }
  auto url = text_argument(fetch_command, args, "url");
  if (!url.ok()) {
    return Error{url.error()};
  }
  auto headers = headers_arg(args);
  if (!headers.ok()) {
    return Error{headers.error()};
  }
  auto timeout = timeout_arg(args);
  if (!timeout.ok()) {
    return Error{timeout.error()};
  }
  auto checked = scope.admit(*url);
  if (!checked.ok()) {
    return Error{checked.error()};
  }
  // The url text is moved only here, after the scope has read it.
  return RequestSpec{std::move(*method), std::move(*url), std::move(*checked), std::move(*headers),
                     *timeout};
}

Result<std::uint64_t> read_id_argument(std::string_view command, const json &args) {
  auto value = find_argument(command, args, "rid");
  if (!value.ok()) {
    return Error{value.error()};
  }
  const json &rid = **value;
  if (rid.is_number_integer() && rid.get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(rid.get<std::int64_t>());
  }
  // A whole number may also arrive as a float: 5.0 is taken as 5, while 5.5 fails the floor test.
  // The bound is 2^53 - 1; beyond 2^53 a double can no longer hold every whole number, so an id
  // could silently become another.
  if (rid.is_number_float()) {
    const double number = rid.get<double>();
    if (number >= 0 && number <= 9007199254740991.0 && std::floor(number) == number) {
      return static_cast<std::uint64_t>(number);
    }
  }
  return invalid_argument(command, "rid", "expected a non-negative whole number");
}

} // namespace inkvoyage::http
