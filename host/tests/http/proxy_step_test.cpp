// The step that finds a transfer's proxy: answers are shared and kept for a while, failures as
// briefly as answers, and a lookup that hangs holds a transfer no longer than its connect limit.

#include <condition_variable>
#include <mutex>
#include <optional>

#include <gtest/gtest.h>

#include "http/curl_handles.hpp"
#include "http/proxy_step.hpp"

namespace inkvoyage::http {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A stand-in for the system's settings: counts its lookups, answers what the test says, and can
// be made to hang until the test lets it go. Shared, since a hung lookup may outlive the step.
struct Settings {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = true;
  int lookups = 0;
  Result<std::vector<std::string>> answer = std::vector<std::string>{"direct://"};

  void hold() {
    std::lock_guard guard(mutex);
    open = false;
  }
  void let_go() {
    {
      std::lock_guard guard(mutex);
      open = true;
    }
    opened.notify_all();
  }
  int count() {
    std::lock_guard guard(mutex);
    return lookups;
  }
};

Result<std::vector<std::string>> look_up_in(Settings &settings) {
  std::unique_lock lock(settings.mutex);
  ++settings.lookups;
  settings.opened.wait(lock, [&] { return settings.open; });
  return settings.answer;
}

ProxyLookup lookup_of(const std::shared_ptr<Settings> &settings) {
  return [settings](const std::string &) { return look_up_in(*settings); };
}

// One transfer's answer from the step, waited for from the test's thread.
class Outcome {
public:
  ProxyStep::Done done() {
    return [this](Result<bool> result) {
      {
        std::lock_guard guard(mutex_);
        result_.emplace(std::move(result));
        at_ = Clock::now();
      }
      ready_.notify_all();
    };
  }
  std::optional<Result<bool>> wait(std::chrono::milliseconds limit = 5s) {
    std::unique_lock lock(mutex_);
    ready_.wait_for(lock, limit, [this] { return result_.has_value(); });
    return result_;
  }
  Clock::time_point at() {
    std::lock_guard guard(mutex_);
    return at_;
  }

private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::optional<Result<bool>> result_;
  Clock::time_point at_;
};

class ProxyStepTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { curl_global_init(CURL_GLOBAL_DEFAULT); }

  CurlEasy easy{curl_easy_init()};
  std::shared_ptr<Settings> settings = std::make_shared<Settings>();
  const std::string origin = "https://site.example:443";

  // Prepares a transfer and waits for its answer.
  std::optional<Result<bool>> prepared(ProxyStep &step, std::chrono::milliseconds limit = 25s) {
    Outcome outcome;
    step.prepare(easy.get(), origin, limit, outcome.done());
    return outcome.wait();
  }
};

TEST_F(ProxyStepTest, WithoutSystemSettingsGoesDirectAtOnce) {
  ProxyStep step(nullptr, 30s);
  std::optional<Result<bool>> answer;
  step.prepare(easy.get(), origin, 25s,
               [&](const Result<bool> &result) { answer.emplace(result); });
  ASSERT_TRUE(answer.has_value()); // on this thread, before prepare returned
  ASSERT_TRUE(answer->ok());
  EXPECT_FALSE(**answer);
}

TEST_F(ProxyStepTest, SaysWhetherTheTransferGoesThroughAProxy) {
  struct Case {
    std::vector<std::string> system;
    bool proxied;
  };
  for (const Case &c : std::vector<Case>{{{"direct://"}, false},
                                         {{"http://127.0.0.1:3128"}, true},
                                         {{"ftp://x:21", "socks5://127.0.0.1:1080"}, true}}) {
    settings->answer = c.system;
    ProxyStep step(lookup_of(settings), 30s);
    auto answer = prepared(step);
    ASSERT_TRUE(answer.has_value());
    ASSERT_TRUE(answer->ok()) << answer->error();
    EXPECT_EQ(**answer, c.proxied) << c.system.front();
  }
}

TEST_F(ProxyStepTest, KeepsAnAnswerForItsLifetimeAndSharesALookupUnderWay) {
  ProxyStep step(lookup_of(settings), 400ms);
  settings->hold();
  Outcome first;
  Outcome second;
  CurlEasy other(curl_easy_init());
  step.prepare(easy.get(), origin, 25s, first.done());
  step.prepare(other.get(), origin, 25s, second.done());
  settings->let_go();
  ASSERT_TRUE(first.wait().has_value());
  ASSERT_TRUE(second.wait().has_value());
  EXPECT_EQ(settings->count(), 1);

  ASSERT_TRUE(prepared(step).has_value());
  EXPECT_EQ(settings->count(), 1); // known
  std::this_thread::sleep_for(450ms);
  ASSERT_TRUE(prepared(step).has_value());
  EXPECT_EQ(settings->count(), 2); // looked up again once old
}

TEST_F(ProxyStepTest, RemembersAFailureAsBrieflyAsAnAnswer) {
  for (const auto &failing : std::vector<Result<std::vector<std::string>>>{
           Error{"no resolver"}, std::vector<std::string>{"ftp://x:21"}}) {
    settings->answer = failing;
    ProxyStep step(lookup_of(settings), 400ms);
    const int before = settings->count();
    auto answer = prepared(step);
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->ok());
    auto again = prepared(step);
    ASSERT_TRUE(again.has_value());
    EXPECT_FALSE(again->ok());
    EXPECT_EQ(settings->count(), before + 1);
    std::this_thread::sleep_for(450ms);
    settings->answer = std::vector<std::string>{"direct://"};
    auto later = prepared(step);
    ASSERT_TRUE(later.has_value());
    EXPECT_TRUE(later->ok());
    EXPECT_EQ(settings->count(), before + 2);
  }
}

TEST_F(ProxyStepTest, ALookupThatHangsEndsTheTransferAtItsConnectLimit) {
  ProxyStep step(lookup_of(settings), 30s);
  settings->hold();
  Outcome hung;
  const auto began = Clock::now();
  step.prepare(easy.get(), origin, 300ms, hung.done());
  auto answer = hung.wait();
  ASSERT_TRUE(answer.has_value());
  ASSERT_FALSE(answer->ok());
  EXPECT_EQ(answer->error(),
            "the system's proxy settings gave no answer for https://site.example:443 in time");
  EXPECT_GE(hung.at() - began, 300ms);
  EXPECT_LT(hung.at() - began, 3s);

  // Failed for now: the next transfer is answered at once, with no second lookup piling up.
  auto next = prepared(step);
  ASSERT_TRUE(next.has_value());
  EXPECT_FALSE(next->ok());
  EXPECT_EQ(settings->count(), 1);

  // Once the lookup answers after all, its answer stands.
  settings->let_go();
  for (int i = 0; i < 100 && !prepared(step).value().ok(); ++i) {
    std::this_thread::sleep_for(20ms);
  }
  auto answered = prepared(step);
  ASSERT_TRUE(answered.has_value());
  EXPECT_TRUE(answered->ok());
  EXPECT_EQ(settings->count(), 1);
}

TEST_F(ProxyStepTest, AHangingLookupHoldsNeitherOtherOriginsNorTheStepsEnd) {
  auto elsewhere_settings = std::make_shared<Settings>();
  std::optional<ProxyStep> step;
  step.emplace(
      [hanging = settings, elsewhere = elsewhere_settings](const std::string &url) {
        return look_up_in(url.starts_with("https://other.example") ? *elsewhere : *hanging);
      },
      30s);
  settings->hold();
  Outcome waiting;
  step->prepare(easy.get(), origin, 25s, waiting.done());

  CurlEasy other(curl_easy_init());
  Outcome elsewhere;
  step->prepare(other.get(), "https://other.example:443", 25s, elsewhere.done());
  auto answer = elsewhere.wait();
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->ok());

  const auto ending = Clock::now();
  step.reset();
  EXPECT_LT(Clock::now() - ending, 1s);
  // What was still waiting is never answered once the step is gone, even when its lookup ends.
  settings->let_go();
  EXPECT_FALSE(waiting.wait(300ms).has_value());
}

} // namespace
} // namespace inkvoyage::http
