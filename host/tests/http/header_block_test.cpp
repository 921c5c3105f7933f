#include "http/bridge_answers.hpp"
#include "http/header_block.hpp"

#include <gtest/gtest.h>

namespace inkvoyage::http {
namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

HeaderBlock read(const std::vector<std::string_view> &lines, bool *ended = nullptr) {
  HeaderBlock block;
  for (const std::string_view line : lines) {
    const bool end = block.line(line);
    if (ended != nullptr) {
      *ended = end;
    }
  }
  return block;
}

TEST(HeaderBlock, KeepsTheLastResponsesHeadersAsTheyCame) {
  bool ended = false;
  HeaderBlock block =
      read({"HTTP/1.1 100 Continue\r\n", "\r\n", "HTTP/1.1 200 OK\r\n",
            "Content-Type :  text/html \r\n", "X-Long: first\r\n", "\t second part\r\n",
            "no colon here\r\n", "Set-Cookie: a=1\r\n", "\r\n"},
           &ended);
  EXPECT_TRUE(ended);
  EXPECT_TRUE(block.status_seen());
  EXPECT_EQ(block.headers(), (Headers{{"content-type", "text/html"},
                                      {"x-long", "first second part"},
                                      {"set-cookie", "a=1"}}));
  EXPECT_TRUE(block.take_cookie_mark());
  EXPECT_FALSE(block.take_cookie_mark()) << "each block's cookies are saved once";
}

TEST(HeaderBlock, AFoldedLineWithNothingAboveItAndAClearedBlockHoldNothing) {
  HeaderBlock block = read({"\t folded\r\n"});
  EXPECT_TRUE(block.headers().empty());
  EXPECT_FALSE(block.status_seen());
  block = read({"HTTP/2 302\r\n", "location: /next\r\n"});
  block.clear();
  EXPECT_TRUE(block.headers().empty());
  EXPECT_FALSE(block.status_seen());
}

TEST(BridgeAnswers, AResponseHeadLeavesOutWhatAPageNeverSees) {
  const HeaderBlock block =
      read({"HTTP/1.1 404 Not Found\r\n", "Set-Cookie: s=1\r\n", "Content-Length: 3\r\n", "\r\n"});
  EXPECT_EQ(response_answer(404, "https://site.example/x", block, 7),
            (nlohmann::json{{"status", 404},
                            {"statusText", "Not Found"},
                            {"url", "https://site.example/x"},
                            {"headers", nlohmann::json::array({{"content-length", "3"}})},
                            {"rid", 7}}));
}

TEST(BridgeAnswers, APieceIsNeverTakenForTheEnd) {
  EXPECT_EQ(body_piece_text(""), "AA==");
  EXPECT_EQ(body_piece_text("hi"), "aGkA");
  EXPECT_EQ(body_end_text(), "AQ==");
}

} // namespace
} // namespace inkvoyage::http
