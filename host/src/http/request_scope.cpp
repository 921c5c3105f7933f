#include "http/request_scope.hpp"

#include <cstdlib>
#include <optional>

#include "ascii.hpp"

namespace inkvoyage::http {
namespace {

std::optional<std::string> get_part(CURLU *handle, CURLUPart part, unsigned flags = 0) {
  char *raw = nullptr;
  const CURLUcode code = curl_url_get(handle, part, &raw, flags);
  // Some failures still hand back an allocation, so it is owned before the code is looked at.
  CurlText owned(raw);
  if (code != CURLUE_OK || raw == nullptr) {
    return std::nullopt;
  }
  return std::string(raw);
}

bool is_ascii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) {
      return false;
    }
  }
  return true;
}

// The host as curl will contact it: IDN hosts in their ASCII form, letters in lower case.
// A host that has no ASCII form (curl cannot convert it) has no value.
std::optional<std::string> normalised_host(CURLU *handle) {
  auto host = get_part(handle, CURLUPART_HOST);
  if (!host || host->empty()) {
    return std::nullopt;
  }
  if (!is_ascii(*host)) {
    host = get_part(handle, CURLUPART_HOST, CURLU_PUNYCODE);
    if (!host || !is_ascii(*host)) {
      return std::nullopt;
    }
  }
  return ascii_lower(std::move(*host));
}

std::optional<long> effective_port(CURLU *handle) {
  auto port = get_part(handle, CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!port) {
    return std::nullopt;
  }
  char *end = nullptr;
  long value = std::strtol(port->c_str(), &end, 10);
  if (end == port->c_str() || *end != '\0') {
    return std::nullopt;
  }
  return value;
}

bool has_user_info(CURLU *handle) {
  return get_part(handle, CURLUPART_USER).has_value() ||
         get_part(handle, CURLUPART_PASSWORD).has_value() ||
         get_part(handle, CURLUPART_OPTIONS).has_value();
}

} // namespace

// Worded as the interface has always shown a refused address, so a refusal reads the same
// whichever check made it.
std::string scope_refusal(std::string_view url) {
  return "url not allowed on the configured scope: " + std::string(url);
}

Result<RequestScope> RequestScope::for_site(std::string_view site_url) {
  CurlUrl handle(curl_url());
  if (!handle) {
    return Error{"out of memory"};
  }
  std::string text(site_url);
  auto invalid = Error{"the catalogue site URL is not a valid https URL: " + text};
  if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
    return invalid;
  }
  auto scheme = get_part(handle.get(), CURLUPART_SCHEME);
  auto host = normalised_host(handle.get());
  auto port = effective_port(handle.get());
  if (!scheme || *scheme != "https" || !host || !port || has_user_info(handle.get())) {
    return invalid;
  }
  return RequestScope(std::move(*host), *port);
}

bool RequestScope::accepts(CURLU *handle) const {
  auto scheme = get_part(handle, CURLUPART_SCHEME);
  if (!scheme || *scheme != "https" || has_user_info(handle)) {
    return false;
  }
  auto host = normalised_host(handle);
  auto port = effective_port(handle);
  if (!host || *host != host_ || !port || *port != port_) {
    return false;
  }
  // Store the host exactly as it was compared, so the transfer cannot reinterpret it.
  return curl_url_set(handle, CURLUPART_HOST, host->c_str(), 0) == CURLUE_OK;
}

Result<CurlUrl> RequestScope::admit(std::string_view url) const {
  CurlUrl handle(curl_url());
  if (!handle) {
    return Error{"out of memory"};
  }
  std::string text(url);
  // Embedded NULs would make the C string differ from the text that was given.
  if (text.find('\0') != std::string::npos ||
      curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_URLENCODE) != CURLUE_OK ||
      !accepts(handle.get())) {
    return Error{scope_refusal(url)};
  }
  return handle;
}

Result<CurlUrl> RequestScope::admit_redirect(std::string_view from_url,
                                             std::string_view location) const {
  CurlUrl handle(curl_url());
  if (!handle) {
    return Error{"out of memory"};
  }
  std::string from(from_url);
  std::string target(location);
  // The same flags curl uses when it follows a Location header.
  const unsigned flags = CURLU_URLENCODE | CURLU_ALLOW_SPACE;
  if (from.find('\0') != std::string::npos || target.find('\0') != std::string::npos ||
      curl_url_set(handle.get(), CURLUPART_URL, from.c_str(), flags) != CURLUE_OK ||
      curl_url_set(handle.get(), CURLUPART_URL, target.c_str(), flags) != CURLUE_OK) {
    return Error{scope_refusal(location)};
  }
  const std::string resolved = get_part(handle.get(), CURLUPART_URL).value_or(target);
  if (!accepts(handle.get())) {
    return Error{scope_refusal(resolved)};
  }
  return handle;
}

} // namespace inkvoyage::http
