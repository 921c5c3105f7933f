/*
 * Ties each libcurl handle type to the function that frees it, so a handle is released when its
 * owner goes out of scope. A null pointer never reaches a deleter, so the result of a failed curl
 * init call can be stored first and tested afterwards.
 */
#pragma once
// Owning wrappers for libcurl's C handles.

#include <memory>

#include <curl/curl.h>

namespace inkvoyage::http {

struct CurlUrlDeleter {
  void operator()(CURLU *handle) const { curl_url_cleanup(handle); }
};
struct CurlEasyDeleter {
  void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
struct CurlMultiDeleter {
  void operator()(CURLM *handle) const { curl_multi_cleanup(handle); }
};
struct CurlShareDeleter {
  void operator()(CURLSH *handle) const { curl_share_cleanup(handle); }
};
// Frees the whole list, so the owner must hold its first node.
struct CurlSlistDeleter {
  void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
// Text that curl allocated must go back through curl_free, not delete.
struct CurlTextDeleter {
  void operator()(char *text) const { curl_free(text); }
};

using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlMulti = std::unique_ptr<CURLM, CurlMultiDeleter>;
using CurlShare = std::unique_ptr<CURLSH, CurlShareDeleter>;
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistDeleter>;
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

} // namespace inkvoyage::http
