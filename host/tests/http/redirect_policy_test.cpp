// What a browser's fetch does on a redirect, as the client follows redirects itself.

#include <gtest/gtest.h>

#include "http/redirect_policy.hpp"

namespace inkvoyage::http {
namespace {

TEST(RedirectPolicy, FollowsTheStatusesFetchFollowsAndNoOther) {
  for (long status : {301L, 302L, 303L, 307L, 308L}) {
    EXPECT_TRUE(is_followed_redirect(status)) << status;
  }
  for (long status : {200L, 300L, 304L, 305L, 306L, 309L, 201L, 399L}) {
    EXPECT_FALSE(is_followed_redirect(status)) << status;
  }
}

TEST(RedirectPolicy, TurnsTheMethodIntoGetAsFetchDoes) {
  struct Case {
    long status;
    const char *method;
    bool becomes_get;
  };
  const Case cases[] = {
      {301, "POST", true},  {302, "POST", true},  {301, "PUT", false},   {302, "DELETE", false},
      {303, "POST", true},  {303, "PUT", true},   {303, "DELETE", true}, {303, "GET", false},
      {303, "HEAD", false}, {307, "POST", false}, {308, "POST", false},  {301, "GET", false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(redirect_becomes_get(c.status, c.method), c.becomes_get)
        << c.status << " " << c.method;
  }
}

TEST(RedirectPolicy, DropsOnlyTheHeadersThatDescribeABody) {
  for (const char *name :
       {"Content-Type", "content-encoding", "CONTENT-LANGUAGE", "Content-Location"}) {
    EXPECT_TRUE(is_body_header(name)) << name;
  }
  for (const char *name : {"Content-Length", "Accept", "Content", "X-Content-Type"}) {
    EXPECT_FALSE(is_body_header(name)) << name;
  }
}

} // namespace
} // namespace inkvoyage::http
