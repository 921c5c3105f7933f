/*
 * Judges from status, method and header name alone how a redirect reshapes the next request,
 * matching methods exactly and header names in any case.
 */
#include "http/redirect_policy.hpp"

#include "ascii.hpp"

namespace inkvoyage::http {

bool is_followed_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool redirect_becomes_get(long status, const std::string &method) {
  // A PUT answered with 302 stays PUT; with 303 it becomes GET.
  return ((status == 301 || status == 302) && method == "POST") ||
         (status == 303 && method != "GET" && method != "HEAD");
}

bool is_body_header(std::string_view name) {
  const std::string lowered = ascii_lower(name);
  return lowered == "content-type" || lowered == "content-encoding" ||
         lowered == "content-language" || lowered == "content-location";
}

} // namespace inkvoyage::http
