#include "opener/opener.hpp"

#include <gtest/gtest.h>

#include "bridge/dispatcher.hpp"

namespace inkvoyage::opener {
namespace {

TEST(OpenerScope, AllowsExactlyMailtoTelHttpAndHttps) {
  const std::pair<const char *, bool> cases[] = {
      {"https://example.com/a?b#c", true},
      {"http://example.com", true},
      {"HTTPS://EXAMPLE.COM/", true},
      {"mailto:someone@example.com", true},
      {"mailto:", true},
      {"tel:+441234567", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com", false},
      {"inkvoyage://app/", false},
      {"data:text/html,hi", false},
      {"smb://server/share", false},
      {"https:example.com", false},
      {"https:///path-only", false},
      {"https://", false},
      {"//example.com", false},
      {"example.com", false},
      {"", false},
      {"https://a.com/\n--new-window", false},
      {"https://a.com/ x", false},
      {" https://a.com", false},
      {"1https://a.com", false},
  };
  for (const auto &[address, allowed] : cases) {
    EXPECT_EQ(in_scope(address), allowed) << address;
  }
}

// Records what would have been handed to the system.
class RecordingPlatform : public platform::Platform {
public:
  std::vector<std::string> opened;
  std::vector<std::filesystem::path> revealed;
  void set_scheme_handler(platform::SchemeHandler) override {}
  void add_user_script(platform::UserScript) override {}
  void set_message_handler(platform::MessageHandler) override {}
  void set_page_reload_listener(platform::PageReloadListener) override {}
  Result<platform::Window *> create_window(const platform::WindowConfig &) override {
    return Error{"no windows here"};
  }
  platform::Window *find_window(const std::string &) override { return nullptr; }
  Result<Unit> run(std::function<Result<Unit>()>) override { return Unit{}; }
  void quit() override {}
  // NOLINTNEXTLINE(performance-unnecessary-value-param): the signature is the interface's.
  void post_to_main(std::function<void()> task) override { task(); }
  bool on_main_thread() const override { return true; }
  Result<Unit> open_uri(const std::string &uri) override {
    opened.push_back(uri);
    return Unit{};
  }
  void reveal_item(const std::filesystem::path &path,
                   std::function<void(Result<Unit>)> done) override {
    revealed.push_back(path);
    done(Unit{});
  }
};

TEST(OpenerCommands, OnlyAddressesInScopeReachTheSystem) {
  RecordingPlatform platform;
  bridge::Dispatcher dispatcher({{"inkvoyage://app"},
                                 "main",
                                 bridge::app_permission_set(false),
                                 [](const std::function<void()> &task) { task(); },
                                 [] { return true; }});
  for (Command &command : commands(platform)) {
    ASSERT_TRUE(dispatcher.add(std::move(command)).ok());
  }
  std::vector<std::string> errors;
  auto send = [&](const nlohmann::json &message) {
    dispatcher.dispatch({"inkvoyage://app", "main"}, message.dump(),
                        [&errors](const Result<std::string> &result) {
                          errors.push_back(result.ok() ? "" : result.error());
                        });
  };
  send({{"cmd", "opener_open_url"}, {"args", {{"url", "https://example.com/x"}}}});
  send({{"cmd", "opener_open_url"}, {"args", {{"url", "file:///etc/passwd"}}}});
  send({{"cmd", "opener_open_url"}, {"args", {{"url", 3}}}});
  send({{"cmd", "opener_reveal_item"}, {"args", {{"path", "relative/file"}}}});
  send({{"cmd", "opener_reveal_item"}, {"args", {{"path", "/tmp"}}}});
  EXPECT_EQ(platform.opened, std::vector<std::string>{"https://example.com/x"});
  EXPECT_EQ(platform.revealed, std::vector<std::filesystem::path>{"/tmp"});
  ASSERT_EQ(errors.size(), 5u);
  EXPECT_EQ(errors[0], "");
  EXPECT_NE(errors[1].find("not allowed"), std::string::npos);
  EXPECT_NE(errors[2].find("`url`"), std::string::npos);
  EXPECT_NE(errors[3].find("absolute"), std::string::npos);
  EXPECT_EQ(errors[4], "");
}

} // namespace
} // namespace inkvoyage::opener
