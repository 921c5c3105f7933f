#include "http/request_scope.hpp"

#include <clocale>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace inkvoyage::http {
namespace {

RequestScope site_scope() {
  auto scope = RequestScope::for_site("https://readallcomics.com/");
  EXPECT_TRUE(scope.ok());
  return std::move(scope.value());
}

std::string final_url(const CurlUrl &handle) {
  char *raw = nullptr;
  EXPECT_EQ(curl_url_get(handle.get(), CURLUPART_URL, &raw, 0), CURLUE_OK);
  CurlText owned(raw);
  return raw == nullptr ? "" : raw;
}

TEST(RequestScope, AllowsEveryPathQueryAndFragmentOnTheSiteOrigin) {
  const auto scope = site_scope();
  const std::vector<std::string> allowed{
      "https://readallcomics.com",
      "https://readallcomics.com/",
      "https://readallcomics.com/category/batman/",
      "https://readallcomics.com/a/b/c.html?x=1&y=%20#frag",
      "https://readallcomics.com/?story=batman&s=&type=comic",
      "https://readallcomics.com:443/explicit-default-port",
      "HTTPS://READALLCOMICS.COM/upper-case-scheme-and-host",
      "https://ReadAllComics.com/mixed-case",
      "https://re%61dallcomics.com/percent-encoded-letter-in-host",
      "https://readallcomics.com/path-with-@-sign",
      "https://readallcomics.com/?next=https://evil.com/",
      "https://readallcomics.com#@evil.com",
      "https://readallcomics.com/\xc3\xa9t\xc3\xa9",
  };
  for (const auto &url : allowed) {
    EXPECT_TRUE(scope.allows(url)) << url;
  }
}

TEST(RequestScope, RefusesHostileAddresses) {
  const auto scope = site_scope();
  const std::vector<std::string> refused{
      // other schemes
      "http://readallcomics.com/",
      "http://readallcomics.com:443/",
      "ftp://readallcomics.com/",
      "file:///etc/passwd",
      "file://readallcomics.com/etc/passwd",
      "data:text/html,<script>alert(1)</script>",
      "javascript:alert(1)",
      "wss://readallcomics.com/",
      "inkvoyage://app/index.html",
      // not a URL at all
      "",
      " ",
      "readallcomics.com/",
      "//readallcomics.com/",
      "/category/batman/",
      "https:readallcomics.com",
      "https:\\\\readallcomics.com\\",
      // other hosts, sub-domains and look-alikes
      "https://evil.com/",
      "https://www.readallcomics.com/",
      "https://cdn.readallcomics.com/",
      "https://readallcomics.com.evil.com/",
      "https://readallcomics.community/",
      "https://readallcomics.co/",
      "https://evilreadallcomics.com/",
      "https://readallcomics.com./",
      "https://readallcomics%2ecom.evil.com/",
      "https://readallcomics.com%2F.evil.com/",
      "https://readallcomics.com%00.evil.com/",
      // user info tricks
      "https://evil@readallcomics.com/",
      "https://user:pass@readallcomics.com/",
      "https://readallcomics.com@evil.com/",
      "https://readallcomics.com:443@evil.com/",
      "https://readallcomics.com\\@evil.com/",
      "https://readallcomics.com%2F@evil.com/",
      // other ports
      "https://readallcomics.com:8443/",
      "https://readallcomics.com:80/",
      "https://readallcomics.com:65536/",
      "https://readallcomics.com:-1/",
      // address literals
      "https://127.0.0.1/",
      "https://2130706433/",
      "https://0x7f.0.0.1/",
      "https://[::1]/",
      "https://[::ffff:127.0.0.1]/",
      "https://169.254.169.254/latest/meta-data/",
      // IDN homographs and punycode look-alikes
      "https://r\xd0\xb5" // NOLINT(bugprone-suspicious-missing-comma): split after the escape
      "adallcomics.com/", // Cyrillic ie
      "https://readallcomic\xd1\x95.com/", // Cyrillic dze
      "https://xn--readallcomics-abc.com/",
      "https://readallcomics.xn--com-9o0a/",
      // whitespace and control characters
      " https://readallcomics.com/",
      "https://readallcomics.com /",
      "\thttps://readallcomics.com/",
      "https://readallcomics.com/\r\nHost: evil.com",
      std::string("https://readallcomics.com/\0.evil.com", 36),
      // very long
      "https://" + std::string(300, 'a') + ".readallcomics.com/",
      "https://readallcomics.com." + std::string(10000, 'a') + ".com/",
      "https://readallcomics.com/" + std::string(std::size_t{9} * 1024 * 1024, 'a'),
  };
  ASSERT_GE(refused.size(), 40u);
  for (const auto &url : refused) {
    auto result = scope.admit(url);
    ASSERT_FALSE(result.ok()) << url.substr(0, 120);
    EXPECT_EQ(result.error(), "url not allowed on the configured scope: " + url);
  }
}

TEST(RequestScope, HandsOnTheCheckedHostInLowerCase) {
  const auto scope = site_scope();
  auto admitted = scope.admit("HTTPS://ReadAllComics.COM/Category/Batman/?Q=A#Top");
  ASSERT_TRUE(admitted.ok());
  EXPECT_EQ(final_url(*admitted), "https://readallcomics.com/Category/Batman/?Q=A#Top");

  auto decoded = scope.admit("https://re%61dallcomics.com/x");
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(final_url(*decoded), "https://readallcomics.com/x");
}

TEST(RequestScope, ComparesInternationalHostsInTheirAsciiForm) {
  // curl converts international names through the locale, as the app runs with a UTF-8 one.
  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  const auto scope = site_scope();
  // Full-width letters are the same name to curl and to a browser...
  auto same = scope.admit("https://\xef\xbd\x92\xef\xbd\x85\xef\xbd\x81\xef\xbd\x84"
                          "\xef\xbd\x81\xef\xbd\x8c\xef\xbd\x8c\xef\xbd\x83\xef\xbd\x8f"
                          "\xef\xbd\x8d\xef\xbd\x89\xef\xbd\x83\xef\xbd\x93.com/x");
  // ...while look-alike letters from other scripts are another name.
  auto homograph = scope.admit("https://r\xd0\xb5"
                               "adallcomics.com/x");
  auto dotless = scope.admit("https://READALLCOM\xc4\xb0"
                             "CS.com/x");
  (void)std::setlocale(LC_ALL, "C");
  ASSERT_TRUE(same.ok()) << same.error();
  EXPECT_EQ(final_url(*same), "https://readallcomics.com/x");
  EXPECT_FALSE(homograph.ok());
  EXPECT_FALSE(dotless.ok());
}

TEST(RequestScope, ComparesHostAndPortOfANonDefaultSite) {
  auto scope = RequestScope::for_site("https://127.0.0.1:18443/");
  ASSERT_TRUE(scope.ok());
  EXPECT_TRUE(scope->allows("https://127.0.0.1:18443/"));
  EXPECT_TRUE(scope->allows("https://127.0.0.1:18443/issue?x#y"));
  // Another spelling of the same address is the same address to curl and to a browser.
  EXPECT_TRUE(scope->allows("https://2130706433:18443/"));
  EXPECT_FALSE(scope->allows("https://127.0.0.1/"));
  EXPECT_FALSE(scope->allows("https://127.0.0.1:18444/"));
  EXPECT_FALSE(scope->allows("https://127.0.0.2:18443/"));
  EXPECT_FALSE(scope->allows("https://localhost:18443/"));
  EXPECT_FALSE(scope->allows("http://127.0.0.1:18443/"));
}

TEST(RequestScope, RefusesAnUnusableSiteUrl) {
  for (const char *site : {"", "http://readallcomics.com/", "https://a@readallcomics.com/",
                           "readallcomics.com", "https:///"}) {
    EXPECT_FALSE(RequestScope::for_site(site).ok()) << site;
  }
}

TEST(RequestScope, ChecksRedirectTargetsResolvedLikeCurl) {
  const auto scope = site_scope();
  struct Case {
    const char *from;
    const char *location;
    const char *target; // empty when refused
  };
  const std::vector<Case> cases{
      {"https://readallcomics.com/a/b", "c", "https://readallcomics.com/a/c"},
      {"https://readallcomics.com/a/b", "/c?d=1", "https://readallcomics.com/c?d=1"},
      {"https://readallcomics.com/a/b", "https://READALLCOMICS.com/x",
       "https://readallcomics.com/x"},
      {"https://readallcomics.com/a", "//readallcomics.com/y", "https://readallcomics.com/y"},
      {"https://readallcomics.com/a", "//evil.com/y", ""},
      {"https://readallcomics.com/a", "http://readallcomics.com/", ""},
      {"https://readallcomics.com/a", "https://www.readallcomics.com/", ""},
      {"https://readallcomics.com/a", "https://readallcomics.com:8443/", ""},
      {"https://readallcomics.com/a", "https://x@readallcomics.com/", ""},
      {"https://readallcomics.com/a", "file:///etc/passwd", ""},
  };
  for (const auto &c : cases) {
    auto result = scope.admit_redirect(c.from, c.location);
    if (*c.target != '\0') {
      ASSERT_TRUE(result.ok()) << c.location << ": " << result.error();
      EXPECT_EQ(final_url(*result), c.target);
    } else {
      ASSERT_FALSE(result.ok()) << c.location;
      EXPECT_TRUE(result.error().starts_with("url not allowed on the configured scope: "))
          << result.error();
    }
  }
  auto off_site = scope.admit_redirect("https://readallcomics.com/a", "//evil.com/y");
  EXPECT_EQ(off_site.error(), "url not allowed on the configured scope: https://evil.com/y");
}

} // namespace
} // namespace inkvoyage::http
