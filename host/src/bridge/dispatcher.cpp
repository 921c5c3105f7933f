/*
 * Turns a message text into a command call, and the command's result back into JSON text. Dispatch
 * parses the text, then checks in turn the caller, that the command exists, its permission and its
 * arguments; the first check that fails sends its error straight to the page's reply. Once they
 * pass, the reply moves into a shared PendingReply and the handler gets a callback that holds it,
 * so it may answer during the call or later, from another thread too. The command map has no lock,
 * so add must not run while a dispatch does.
 */
#include "bridge/dispatcher.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <utility>

#include "bridge/arguments.hpp"

namespace inkvoyage::bridge {

namespace {

using nlohmann::json;

struct Message {
  std::string cmd;
  json args;
};

Result<Message> parse_message(std::string_view text) {
  // Tested before parsing, so an oversized text costs no parse. Exactly 16,777,216 bytes still
  // pass.
  if (text.size() > max_message_size) {
    return Error{"bridge message refused: larger than 16 MiB"};
  }
  // The last argument turns parse exceptions off: bad JSON comes back as a discarded value
  // instead.
  json parsed = json::parse(text, nullptr, false);
  if (parsed.is_discarded()) {
    return Error{"bridge message refused: not valid JSON"};
  }
  if (!parsed.is_object()) {
    return Error{"bridge message refused: not an object"};
  }
  const auto cmd = parsed.find("cmd");
  if (cmd == parsed.end() || !cmd->is_string() || cmd->get_ref<const std::string &>().empty()) {
    return Error{"bridge message refused: `cmd` must be a command name"};
  }
  // Absent or null `args` leave this empty object in place, so the argument check and the handler
  // get an object either way.
  Message message{cmd->get<std::string>(), json::object()};
  const auto args = parsed.find("args");
  if (args != parsed.end() && !args->is_null()) {
    if (!args->is_object()) {
      return Error{"bridge message refused: `args` of " + message.cmd + " must be an object"};
    }
    message.args = std::move(*args);
  }
  return message;
}

// Owns the page's reply: the first answer wins, later ones are dropped, and a command that lets
// go of its reply without answering still gets the caller's promise settled.
class PendingReply {
public:
  PendingReply(std::string command, TextReply reply, MainThreadPoster post,
               std::function<bool()> on_main_thread)
      : command_(std::move(command)), reply_(std::move(reply)), post_(std::move(post)),
        on_main_thread_(std::move(on_main_thread)) {}

  PendingReply(const PendingReply &) = delete;
  PendingReply &operator=(const PendingReply &) = delete;

  // Runs once the last copy of the handler's callback is gone. After an earlier answer it does
  // nothing, because answered_ is already set.
  ~PendingReply() { answer(Error{command_ + " ended without an answer"}); }

  // Broken UTF-8 in a result is dumped as replacement characters; the strict default would throw
  // after answered_ was set.
  void answer(Result<json> result) {
    // Sets the flag and reads its old value in one step, so of two threads answering at once only
    // one goes on to move reply_ out.
    if (answered_.exchange(true)) {
      return;
    }
    // The JSON text is built here, possibly on a worker; only the hand-over runs on the main
    // thread.
    Result<std::string> text = result.ok() ? Result<std::string>(result.value().dump(
                                                 -1, ' ', false, json::error_handler_t::replace))
                                           : Result<std::string>(Error{result.error()});
    if (!on_main_thread_ || on_main_thread_()) {
      reply_(std::move(text));
      return;
    }
    // The task owns the reply and the text, since this object may be gone by the time it runs.
    post_(
        [reply = std::move(reply_), text = std::move(text)]() mutable { reply(std::move(text)); });
  }

private:
  std::string command_;
  TextReply reply_;
  MainThreadPoster post_;
  std::function<bool()> on_main_thread_;
  std::atomic<bool> answered_{false};
};

} // namespace

Result<Unit> check_arguments(const Command &command, const json &args) {
  return check_arguments(command.name, args, command.arguments);
}

Dispatcher::Dispatcher(DispatcherOptions options) : options_(std::move(options)) {}

Result<Unit> Dispatcher::add(Command command) {
  if (command.name.empty() || !command.handler) {
    return Error{"a command needs a name and a handler"};
  }
  // Copied first: the move below takes command.name along, and the error for a duplicate still
  // needs it.
  std::string name = command.name;
  if (!commands_.emplace(name, std::move(command)).second) {
    return Error{"command registered twice: " + name};
  }
  return Unit{};
}

bool Dispatcher::trusted(const CallContext &caller) const {
  return caller.window_label == options_.window_label &&
         std::find(options_.origins.begin(), options_.origins.end(), caller.origin) !=
             options_.origins.end();
}

void Dispatcher::dispatch(const CallContext &caller, std::string_view text, TextReply reply) const {
  Result<Message> message = parse_message(text);
  if (!message.ok()) {
    reply(Error{message.error()});
    return;
  }
  const std::string &name = message->cmd;
  if (!trusted(caller)) {
    reply(Error{name + " not allowed"});
    return;
  }
  const auto found = commands_.find(name);
  if (found == commands_.end()) {
    reply(Error{"unknown command: " + name});
    return;
  }
  const Command &command = found->second;
  if (command.permission == Permission::permission_set && !options_.permissions.allows(name)) {
    reply(Error{name + " not allowed"});
    return;
  }
  if (Result<Unit> checked = check_arguments(command, message->args); !checked.ok()) {
    reply(Error{checked.error()});
    return;
  }

  auto pending = std::make_shared<PendingReply>(name, std::move(reply), options_.post_to_main,
                                                options_.on_main_thread);
  Reply answer = [pending](Result<json> result) { pending->answer(std::move(result)); };
  try {
    // `message` lives only until dispatch returns, so a handler that answers later must copy what
    // it needs out of its arguments.
    command.handler(message->args, answer);
  } catch (const std::exception &error) {
    // If the handler had already answered before it threw, this error is dropped.
    answer(Error{name + " failed: " + error.what()});
  } catch (...) {
    answer(Error{name + " failed"});
  }
}

} // namespace inkvoyage::bridge
