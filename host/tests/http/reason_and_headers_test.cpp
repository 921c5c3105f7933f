#include "http/forbidden_headers.hpp"
#include "http/reason_phrases.hpp"

#include <gtest/gtest.h>

namespace inkvoyage::http {
namespace {

TEST(ReasonPhrase, GivesTheRegisteredPhraseOrNothing) {
  const std::vector<std::pair<long, std::string_view>> cases{
      {100, "Continue"},
      {200, "OK"},
      {204, "No Content"},
      {301, "Moved Permanently"},
      {308, "Permanent Redirect"},
      {404, "Not Found"},
      {413, "Content Too Large"},
      {429, "Too Many Requests"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {511, "Network Authentication Required"},
      // no registered phrase
      {0, ""},
      {-1, ""},
      {99, ""},
      {299, ""},
      {306, ""},
      {418, ""},
      {520, ""},
      {599, ""},
      {999, ""},
      {100000, ""},
  };
  for (const auto &[status, phrase] : cases) {
    EXPECT_EQ(reason_phrase(status), phrase) << status;
  }
}

TEST(ForbiddenHeaders, DropsTheFetchListInAnyCase) {
  for (const char *name : {"Accept-Charset",
                           "accept-encoding",
                           "ACCESS-CONTROL-REQUEST-HEADERS",
                           "Access-Control-Request-Method",
                           "Connection",
                           "Content-Length",
                           "Cookie",
                           "Cookie2",
                           "Date",
                           "DNT",
                           "Expect",
                           "Host",
                           "Keep-Alive",
                           "Origin",
                           "Referer",
                           "Set-Cookie",
                           "TE",
                           "Trailer",
                           "Transfer-Encoding",
                           "Upgrade",
                           "Via",
                           "Proxy-Authorization",
                           "proxy-",
                           "Proxy-Anything",
                           "Sec-Fetch-Mode",
                           "sec-",
                           "SEC-CH-UA"}) {
    EXPECT_TRUE(is_forbidden_header(name)) << name;
  }
}

TEST(ForbiddenHeaders, KeepsOrdinaryHeaders) {
  for (const char *name : {"User-Agent", "Accept", "Accept-Language", "Authorization",
                           "X-Requested-With", "Referrer-Policy", "Dates", "Hosts", "Originator",
                           "proxy", "sec", "Cookies", "X-Sec-Thing"}) {
    EXPECT_FALSE(is_forbidden_header(name)) << name;
  }
}

TEST(ForbiddenHeaders, HidesOnlyCookiesFromResponses) {
  EXPECT_TRUE(is_forbidden_response_header("Set-Cookie"));
  EXPECT_TRUE(is_forbidden_response_header("set-cookie2"));
  EXPECT_FALSE(is_forbidden_response_header("Content-Type"));
  EXPECT_FALSE(is_forbidden_response_header("Location"));
  EXPECT_FALSE(is_forbidden_response_header("Set-Cookies"));
}

TEST(HeaderSyntax, RefusesWhatCouldSplitTheRequest) {
  EXPECT_TRUE(is_valid_header("Accept", "text/html,*/*;q=0.8"));
  EXPECT_TRUE(is_valid_header("X-Empty", ""));
  EXPECT_TRUE(is_valid_header("X-Tab", "a\tb"));
  EXPECT_FALSE(is_valid_header("", "x"));
  EXPECT_FALSE(is_valid_header("Bad Name", "x"));
  EXPECT_FALSE(is_valid_header("Bad:Name", "x"));
  EXPECT_FALSE(is_valid_header("X-Line", "a\r\nHost: evil.com"));
  EXPECT_FALSE(is_valid_header("X-Line", "a\nb"));
  EXPECT_FALSE(is_valid_header("X-Nul", std::string_view("a\0b", 3)));
  EXPECT_FALSE(is_valid_header("X-\xc3\xa9", "x"));
}

} // namespace
} // namespace inkvoyage::http
