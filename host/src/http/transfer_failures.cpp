/*
 * Sorts curl's result codes into setup failures and others, and builds the failure messages around
 * the url it is given.
 */
#include "http/transfer_failures.hpp"

namespace inkvoyage::http {

bool is_sending_failure(CURLcode code) {
  switch (code) {
  case CURLE_COULDNT_RESOLVE_PROXY:
  case CURLE_PROXY:
  case CURLE_COULDNT_RESOLVE_HOST:
  case CURLE_COULDNT_CONNECT:
  case CURLE_OPERATION_TIMEDOUT:
  case CURLE_SSL_CONNECT_ERROR:
  case CURLE_PEER_FAILED_VERIFICATION:
  case CURLE_SSL_CERTPROBLEM:
  case CURLE_SSL_CIPHER:
  case CURLE_SSL_CACERT_BADFILE:
  case CURLE_SSL_ISSUER_ERROR:
  case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
  case CURLE_SSL_INVALIDCERTSTATUS:
  case CURLE_SSL_CRL_BADFILE:
  case CURLE_SSL_ENGINE_NOTFOUND:
  case CURLE_SSL_ENGINE_SETFAILED:
  case CURLE_SSL_ENGINE_INITFAILED:
  case CURLE_USE_SSL_FAILED:
    return true;
  // Codes not listed, such as CURLE_RECV_ERROR, give false, so a connection that breaks while data
  // is arriving does not count as a sending failure.
  default:
    return false;
  }
}

std::string sending_failure(const std::string &url) {
  return "error sending request for url (" + url + ")";
}

std::string body_too_large(std::size_t limit, const std::string &url) {
  constexpr std::size_t mib = std::size_t{1024} * 1024;
  // Only whole multiples are shown in MiB, so no limit is rounded: 8388608 reads "8 MiB", while
  // 1000000 reads "1000000 bytes".
  const std::string size =
      limit % mib == 0 ? std::to_string(limit / mib) + " MiB" : std::to_string(limit) + " bytes";
  return "error reading a body larger than " + size + " for url (" + url + ")";
}

std::string redirect_failure(const std::string &url) {
  return "error following redirect for url (" + url + ")";
}

} // namespace inkvoyage::http
