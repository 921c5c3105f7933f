/*
 * Drives the bridge's dispatcher with text messages as the interface would send them and checks
 * the single answer each one gets. A fake loop takes the place of the main thread and an Answer
 * records replies, so tests can tell an immediate answer from one posted by a worker. The cases
 * follow a message through its gates: its form, the caller's origin and window, the permission
 * set, the arguments, and then the command itself. The last tests use the real document commands
 * and the real permission set.
 */
#include "bridge/dispatcher.hpp"

#include <deque>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "documents/documents.hpp"
#include "test_support.hpp"

namespace inkvoyage::bridge {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char *own_origin = "inkvoyage://app";
const CallContext main_window{own_origin, "main"};

// A main thread stand-in: posted tasks wait in a queue until the test runs them.
struct FakeLoop {
  std::deque<std::function<void()>> tasks;
  // The thread that creates the loop counts as the main one.
  std::thread::id main = std::this_thread::get_id();

  // The options keep a pointer to this loop, so it must outlive any dispatcher built from them and
  // must not move.
  DispatcherOptions options(PermissionSet permissions = app_permission_set(false)) {
    return {{own_origin},
            "main",
            std::move(permissions),
            [this](std::function<void()> task) { tasks.push_back(std::move(task)); },
            [this] { return std::this_thread::get_id() == main; }};
  }
  // Each task is moved out and removed before it runs, so one that posts another leaves the queue
  // in order; the new task runs in the same drain.
  void drain() {
    while (!tasks.empty()) {
      auto task = std::move(tasks.front());
      tasks.pop_front();
      task();
    }
  }
};

// Counts replies as well as keeping the last, so that a missing or a double answer shows.
struct Answer {
  int count = 0;
  std::optional<Result<std::string>> last;
  // The sink writes into this object, which must stay alive and in place until the last reply has
  // come.
  TextReply sink() {
    return [this](Result<std::string> result) {
      ++count;
      last = std::move(result);
    };
  }
  // Gives "(none)" both after a success and before any answer, so a test that expects an error
  // text also proves that one came.
  [[nodiscard]] std::string error() const { return last && !last->ok() ? last->error() : "(none)"; }
  [[nodiscard]] std::string value() const { return last && last->ok() ? **last : "(error)"; }
};

// Replies with the arguments it was given, which shows what the dispatcher passed on.
Command echo(const std::string &name, Permission permission, std::vector<Argument> arguments = {}) {
  return {name, permission,
          [](const json &args, const Reply &reply) {
            reply(json{{"echo", args}});
          },
          std::move(arguments)};
}

std::string message(const std::string &cmd, const json &args = json::object()) {
  return json{{"cmd", cmd}, {"args", args}}.dump();
}

class DispatcherTest : public ::testing::Test {
protected:
  // Declared before the dispatcher, which is built from its options and, by reverse order of
  // destruction, goes first.
  FakeLoop loop;
  Dispatcher dispatcher{loop.options()};
  Answer answer;

  void SetUp() override {
    ASSERT_TRUE(dispatcher.add(echo("load_app_preferences", Permission::app_document)).ok());
    ASSERT_TRUE(dispatcher.add(echo("window_set_theme", Permission::permission_set)).ok());
    // Registered but absent from the application's permission set, to tell a command that is
    // refused from one that is unknown.
    ASSERT_TRUE(dispatcher.add(echo("secret_operation", Permission::permission_set)).ok());
  }
  void send(const CallContext &caller, const std::string &text) {
    dispatcher.dispatch(caller, text, answer.sink());
  }
};

TEST_F(DispatcherTest, RunsAKnownCommandWithItsArguments) {
  send(main_window, message("load_app_preferences", {{"x", 1}}));
  ASSERT_EQ(answer.count, 1);
  EXPECT_EQ(answer.value(), R"({"echo":{"x":1}})");
  // A message without "args" runs the command with an empty object.
  send(main_window, R"({"cmd":"window_set_theme"})");
  EXPECT_EQ(answer.value(), R"({"echo":{}})");
}

// Text that is not JSON, JSON that is not an object, a missing, empty or non-string command,
// arguments that are not an object and a message over the size limit all get the same kind of
// refusal. None may go unanswered.
TEST_F(DispatcherTest, MalformedMessagesAreAnsweredWithAnError) {
  const std::string malformed[] = {
      "",
      "not json",
      "{\"cmd\":",
      "[\"load_app_preferences\"]",
      "\"load_app_preferences\"",
      "{}",
      "{\"cmd\":42}",
      "{\"cmd\":\"\"}",
      "{\"cmd\":null}",
      "{\"cmd\":\"load_app_preferences\",\"args\":[1]}",
      "{\"cmd\":\"load_app_preferences\",\"args\":\"json\"}",
      std::string(max_message_size + 1, ' '),
  };
  for (const std::string &text : malformed) {
    // A fresh Answer for each message, so the count of 1 belongs to that message alone.
    Answer local;
    dispatcher.dispatch(main_window, text, local.sink());
    ASSERT_EQ(local.count, 1) << text.substr(0, 40);
    EXPECT_NE(local.error().find("bridge message refused"), std::string::npos)
        << text.substr(0, 40) << " -> " << local.error();
  }
}

TEST_F(DispatcherTest, UnknownCommandIsNamed) {
  send(main_window, message("load_everything"));
  EXPECT_EQ(answer.error(), "unknown command: load_everything");
}

// Origin and window label must both match exactly: a longer origin, another letter case or an
// empty label is foreign.
TEST_F(DispatcherTest, ForeignCallersAreRefusedEvenForDocumentCommands) {
  const CallContext foreign[] = {
      {"https://readallcomics.com", "main"},
      {"null", "main"},
      {"", "main"},
      {"inkvoyage://app.evil", "main"},
      {"inkvoyage://APP", "main"},
      {own_origin, "other"},
      {own_origin, ""},
  };
  for (const CallContext &caller : foreign) {
    for (const char *cmd : {"load_app_preferences", "window_set_theme", "not_a_command"}) {
      Answer local;
      dispatcher.dispatch(caller, message(cmd), local.sink());
      // The unknown command gets the same words as the real ones, so the caller is checked before
      // the name is looked up and a foreign page cannot learn which commands exist.
      EXPECT_EQ(local.error(), std::string(cmd) + " not allowed")
          << caller.origin << " / " << caller.window_label;
    }
  }
}

// A permission_set command needs its name in the set, while an app_document command runs for the
// application's own window whatever the set holds.
TEST_F(DispatcherTest, PermissionSetBindsAllButDocumentCommands) {
  send(main_window, message("secret_operation"));
  EXPECT_EQ(answer.error(), "secret_operation not allowed");
  send(main_window, message("window_set_theme"));
  EXPECT_TRUE(answer.last->ok());

  // With an empty set the document command still runs.
  Dispatcher bare(loop.options(PermissionSet{}));
  ASSERT_TRUE(bare.add(echo("load_app_preferences", Permission::app_document)).ok());
  ASSERT_TRUE(bare.add(echo("window_set_theme", Permission::permission_set)).ok());
  Answer local;
  bare.dispatch(main_window, message("load_app_preferences"), local.sink());
  EXPECT_TRUE(local.last->ok());
  bare.dispatch(main_window, message("window_set_theme"), local.sink());
  EXPECT_EQ(local.error(), "window_set_theme not allowed");
}

TEST_F(DispatcherTest, ArgumentsAreCheckedBeforeTheCommandRuns) {
  int runs = 0;
  // The name is borrowed from the application's permission set; one outside it would be refused
  // before its arguments were looked at.
  Command strict{"window_start_dragging",
                 Permission::permission_set,
                 [&runs](const json &, const Reply &reply) {
                   ++runs;
                   reply(json(nullptr));
                 },
                 {{"json", ArgumentType::text},
                  {"count", ArgumentType::number, false},
                  {"theme", ArgumentType::text_or_null, false}}};
  ASSERT_TRUE(dispatcher.add(strict).ok());
  struct Case {
    json args;
    std::string error;
  };
  // A null for a required argument counts as missing, not as a wrong type, and the text "3" is not
  // taken for a number.
  const Case cases[] = {
      {json::object(), "invalid argument `json` for command `window_start_dragging`: missing"},
      {{{"json", nullptr}}, "invalid argument `json` for command `window_start_dragging`: missing"},
      {{{"json", 5}},
       "invalid argument `json` for command `window_start_dragging`: expected a string"},
      {{{"json", "{}"}, {"count", "3"}},
       "invalid argument `count` for command `window_start_dragging`: expected a number"},
      {{{"json", "{}"}, {"theme", 1}},
       "invalid argument `theme` for command `window_start_dragging`: expected a string or null"},
  };
  for (const Case &c : cases) {
    Answer local;
    dispatcher.dispatch(main_window, message("window_start_dragging", c.args), local.sink());
    EXPECT_EQ(local.error(), c.error) << c.args.dump();
  }
  EXPECT_EQ(runs, 0);
  // The accepted limits: an empty string is a value, null suits text_or_null, and the optional
  // count may be left out.
  dispatcher.dispatch(main_window,
                      message("window_start_dragging", {{"json", ""}, {"theme", nullptr}}),
                      answer.sink());
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(answer.value(), "null");
}

// SetUp has already registered this name, and a second handler must not replace the first.
TEST_F(DispatcherTest, ADuplicateCommandNameIsRefused) {
  EXPECT_FALSE(dispatcher.add(echo("window_set_theme", Permission::permission_set)).ok());
}

TEST_F(DispatcherTest, RepliesFromAWorkerReachTheCallerOnlyOnTheMainThread) {
  std::thread worker;
  ASSERT_TRUE(dispatcher
                  .add({"http_fetch", Permission::permission_set,
                        [&worker](const json &, Reply reply) {
                          // The reply is moved into the thread because the worker uses it after
                          // the handler has returned.
                          worker = std::thread([reply = std::move(reply)] {
                            reply(json{{"status", 200}});
                            reply(json{{"status", 500}}); // a second answer is dropped
                          });
                        }})
                  .ok());
  std::thread::id answered_on;
  dispatcher.dispatch(main_window, message("http_fetch"), [&](Result<std::string> result) {
    answered_on = std::this_thread::get_id();
    answer.sink()(std::move(result));
  });
  // Joining first means both replies have been made, so a count of 0 shows that they wait in the
  // queue. It also orders the worker's use of the unlocked queue before the reads here.
  worker.join();
  EXPECT_EQ(answer.count, 0);
  loop.drain();
  ASSERT_EQ(answer.count, 1);
  EXPECT_EQ(answer.value(), R"({"status":200})");
  EXPECT_EQ(answered_on, loop.main);
}

TEST_F(DispatcherTest, ACommandThatDropsItsReplyOrThrowsStillAnswers) {
  ASSERT_TRUE(
      dispatcher
          .add({"http_cancel", Permission::permission_set, [](const json &, const Reply &) {}})
          .ok());
  ASSERT_TRUE(
      dispatcher
          .add({"http_send", Permission::permission_set,
                [](const json &, const Reply &) -> void { throw std::runtime_error("boom"); }})
          .ok());
  send(main_window, message("http_cancel"));
  // Nothing is drained: on the main thread the answer arrives before dispatch returns.
  EXPECT_EQ(answer.count, 1);
  EXPECT_EQ(answer.error(), "http_cancel ended without an answer");
  send(main_window, message("http_send"));
  // The count runs on from the first command, so 2 means that the throw gave one answer and not a
  // second one for the dropped reply.
  EXPECT_EQ(answer.count, 2);
  EXPECT_EQ(answer.error(), "http_send failed: boom");
}

// The JSON library throws by default when it writes invalid UTF-8. Here the byte FF must come out
// as EF BF BD, the replacement character U+FFFD.
TEST_F(DispatcherTest, InvalidUtf8InAResultIsReplacedNotThrown) {
  ASSERT_TRUE(dispatcher
                  .add({"http_read_body", Permission::permission_set,
                        [](const json &, const Reply &reply) { reply(json("a\xFF")); }})
                  .ok());
  send(main_window, message("http_read_body"));
  EXPECT_EQ(answer.value(), "\"a\xEF\xBF\xBD\"");
}

// Sends bad saves through the dispatcher to the real document commands and reads the file after
// each one, so a save that erased the old text before checking its argument would be caught.
TEST(DispatcherDocuments, SaveWithoutJsonLeavesTheFileUntouched) {
  testing::TempDir temp;
  FakeLoop loop;
  Dispatcher dispatcher(loop.options());
  const fs::path &dir = temp.path();
  for (Command &command : documents::commands([dir] { return Result<fs::path>(dir); })) {
    ASSERT_TRUE(dispatcher.add(std::move(command)).ok());
  }
  testing::write_bytes(dir / "continue-reading.json", "[1]");
  // In turn: no argument, a number, an array where text is wanted, and the text under another
  // name.
  for (const json &args :
       {json::object(), json{{"json", 7}}, json{{"json", json::array()}}, json{{"text", "[]"}}}) {
    Answer answer;
    dispatcher.dispatch(main_window, message("save_continue_reading", args), answer.sink());
    EXPECT_NE(answer.error().find("`json`"), std::string::npos) << answer.error();
    EXPECT_NE(answer.error().find("save_continue_reading"), std::string::npos);
    EXPECT_EQ(testing::read_bytes(dir / "continue-reading.json"), "[1]");
  }
  Answer answer;
  dispatcher.dispatch(main_window, message("save_continue_reading", {{"json", "[2]"}}),
                      answer.sink());
  EXPECT_EQ(answer.value(), "null");
  dispatcher.dispatch(main_window, message("load_continue_reading"), answer.sink());
  // The file's text comes back as one JSON string, not as a parsed array, hence the inner quotes.
  EXPECT_EQ(answer.value(), "\"[2]\"");
  dispatcher.dispatch({"https://elsewhere.example", "main"},
                      message("save_continue_reading", {{"json", "[3]"}}), answer.sink());
  EXPECT_EQ(answer.error(), "save_continue_reading not allowed");
  // Still the text of the accepted save, so the refused one never reached the file.
  EXPECT_EQ(testing::read_bytes(dir / "continue-reading.json"), "[2]");
}

TEST(PermissionSet, HoldsTheInterfaceOperationsAndNothingElse) {
  const PermissionSet set = app_permission_set(false);
  for (const char *name :
       {"window_start_dragging", "window_set_title_bar_style", "window_set_background_color",
        "window_set_theme", "webview_set_background_color", "http_fetch", "http_send",
        "http_read_body", "http_cancel", "http_cancel_body", "opener_open_url",
        "opener_reveal_item"}) {
    EXPECT_TRUE(set.allows(name)) << name;
  }
  // load_app_preferences is not in the set because its app_document permission does not depend on
  // it.
  for (const char *name : {"bench_first_frame", "load_app_preferences", "window_close", ""}) {
    EXPECT_FALSE(set.allows(name)) << name;
  }
  // The flag is what adds the benchmark command; with false it was refused above.
  EXPECT_TRUE(app_permission_set(true).allows("bench_first_frame"));
}

} // namespace
} // namespace inkvoyage::bridge
