#include "http/request_options.hpp"

namespace inkvoyage::http {

bool set_request(CURL *easy, const std::string &method, const HeaderList &headers,
                 const std::string &origin, std::size_t max_body, CurlSlist &list) {
  curl_slist *built = nullptr;
  bool ok = true;
  const auto add = [&](const std::string &line) {
    curl_slist *next = curl_slist_append(built, line.c_str());
    ok = ok && next != nullptr;
    if (next != nullptr) {
      built = next;
    }
  };
  for (const auto &[name, value] : headers) {
    // "Name;" is curl's way of sending a header with an empty value.
    std::string line = name;
    line += value.empty() ? ";" : ": ";
    line += value;
    add(line);
  }
  add("Origin: " + origin);
  CurlSlist owned(built);
  const auto set = [&](CURLoption option, auto value) {
    ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK;
  };
  set(CURLOPT_HTTPHEADER, owned.get());
  set(CURLOPT_CUSTOMREQUEST, static_cast<const char *>(nullptr));
  if (method == "GET") {
    set(CURLOPT_HTTPGET, 1L);
  } else if (method == "HEAD") {
    set(CURLOPT_NOBODY, 1L);
  } else {
    set(CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  // A declared length beyond the limit fails before any of the body is read. A HEAD response
  // declares the length of a body it never sends.
  set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(method == "HEAD" ? 0 : max_body));
  // The old list may go only once curl refers to the new one.
  list = std::move(owned);
  return ok;
}

std::string origin_of(CURLU *url) {
  const auto part = [url](CURLUPart which, unsigned int flags) {
    char *text = nullptr;
    const bool got = curl_url_get(url, which, &text, flags) == CURLUE_OK;
    CurlText owned(text);
    return got && owned ? std::string(owned.get()) : std::string();
  };
  return part(CURLUPART_SCHEME, 0) + "://" + part(CURLUPART_HOST, 0) + ":" +
         part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
}

} // namespace inkvoyage::http
