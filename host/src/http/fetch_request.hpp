#pragma once
// What an http_fetch call asks for, read from the call's arguments and checked against the
// request scope before anything else happens. Pure: no transfer is made here.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "http/curl_handles.hpp"
#include "http/request_scope.hpp"
#include "result.hpp"

namespace inkvoyage::http {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct RequestSpec {
  std::string method;          // upper-case for the standard methods, else as given
  std::string url;             // as given, for messages
  CurlUrl checked_url;         // the handle the scope admitted
  HeaderList headers;          // forbidden names already dropped
  long connect_timeout_ms = 0; // 0: curl's default
};

// {method, url, headers: [[name, value]...], connectTimeout?: ms}. The error names the argument
// and the command, or is the scope's refusal of the url.
Result<RequestSpec> read_fetch_request(const nlohmann::json &args, const RequestScope &scope);

// The `rid` argument of `command`: a non-negative whole number.
Result<std::uint64_t> read_id_argument(std::string_view command, const nlohmann::json &args);

} // namespace inkvoyage::http
