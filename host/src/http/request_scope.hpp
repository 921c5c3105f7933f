#pragma once
// The request scope: the host's HTTP client reaches only https addresses on the catalogue site's
// own host and port (any path, query or fragment). Every address is parsed once with curl's URL
// parser, and the very handle that was checked is the one handed to the transfer, so the host
// that was checked and the host that is contacted can never differ.

#include <string>
#include <string_view>

#include "http/curl_handles.hpp"
#include "result.hpp"

namespace inkvoyage::http {

class RequestScope {
public:
  // `site_url` is the catalogue site's root URL; it must be https with a host and no user info.
  static Result<RequestScope> for_site(std::string_view site_url);

  // Parses and checks `url`. On success the handle is normalised (lower-case ASCII host) and
  // ready for CURLOPT_CURLU; otherwise the error is the refusal text naming `url` as given.
  [[nodiscard]] Result<CurlUrl> admit(std::string_view url) const;

  // Resolves a redirect target against the URL it came from, the way curl does when it follows,
  // and checks it. The value is the handle for the next request; the error is the refusal text
  // naming the resolved target.
  [[nodiscard]] Result<CurlUrl> admit_redirect(std::string_view from_url,
                                               std::string_view location) const;

  [[nodiscard]] bool allows(std::string_view url) const { return admit(url).ok(); }
  [[nodiscard]] const std::string &host() const { return host_; }
  [[nodiscard]] long port() const { return port_; }

private:
  RequestScope(std::string host, long port) : host_(std::move(host)), port_(port) {}
  [[nodiscard]] bool accepts(CURLU *handle) const;

  std::string host_;
  long port_;
};

// The refusal text for an address outside the scope.
std::string scope_refusal(std::string_view url);

} // namespace inkvoyage::http
