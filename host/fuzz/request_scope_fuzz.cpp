// The request scope against arbitrary addresses and redirect targets. Beyond not crashing, three
// things must hold: a refusal names the address as given; an admitted address, written out by
// curl, is admitted again to the same host and port (the check made once connected relies on
// that); and an admitted redirect target is itself an address the scope admits.

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "http/request_scope.hpp"

namespace {

using inkvoyage::http::CurlText;
using inkvoyage::http::RequestScope;

const std::vector<RequestScope> &scopes() {
  static const std::vector<RequestScope> all = [] {
    std::vector<RequestScope> made;
    for (const char *site : {"https://readallcomics.com/", "https://127.0.0.1:18443/",
                             "https://[::1]:8443/", "https://xn--bcher-kva.example/"}) {
      made.push_back(RequestScope::for_site(site).value());
    }
    return made;
  }();
  return all;
}

void require(bool holds, const char *what, const std::string &detail) {
  if (!holds) {
    (void)std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
  }
}

std::string part(CURLU *handle, CURLUPart which, unsigned flags = 0) {
  char *raw = nullptr;
  const CURLUcode code = curl_url_get(handle, which, &raw, flags);
  CurlText owned(raw);
  return code == CURLUE_OK && raw != nullptr ? std::string(raw) : std::string();
}

const std::string refusal = "url not allowed on the configured scope: ";

void check_admitted(const RequestScope &scope, CURLU *handle, const char *what) {
  const std::string written = part(handle, CURLUPART_URL);
  require(scope.allows(written), what, written);
  require(part(handle, CURLUPART_HOST) == scope.host(), "the host changed", written);
  require(part(handle, CURLUPART_PORT, CURLU_DEFAULT_PORT) == std::to_string(scope.port()),
          "the port changed", written);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/) {
  // As in the app: curl converts international names through the locale.
  (void)std::setlocale(LC_ALL, "C.UTF-8");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider input(data, size);
  const RequestScope &scope =
      scopes()[input.ConsumeIntegralInRange<std::size_t>(0, scopes().size() - 1)];
  const std::string url = input.ConsumeRandomLengthString(4096);
  const std::string location = input.ConsumeRemainingBytesAsString();

  std::string from = "https://" + scope.host() + ":" + std::to_string(scope.port()) + "/a/b?c#d";
  if (auto admitted = scope.admit(url); admitted.ok()) {
    check_admitted(scope, admitted->get(), "an admitted address, written out, is refused");
    from = part(admitted->get(), CURLUPART_URL);
  } else {
    require(admitted.error() == refusal + url, "a refusal that does not name the address",
            admitted.error());
  }

  if (auto target = scope.admit_redirect(from, location); target.ok()) {
    check_admitted(scope, target->get(), "an admitted redirect target is refused as an address");
  } else {
    require(target.error().starts_with(refusal), "a redirect refusal without the scope text",
            target.error());
  }
  return 0;
}
