#pragma once
// Takes bridge messages apart, checks who sent them and runs the named command. Every message is
// answered exactly once, on the main thread.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/command.hpp"
#include "bridge/permissions.hpp"

namespace inkvoyage::bridge {

/** Receives a command's result as JSON text, or an error text. */
using TextReply = std::function<void(Result<std::string>)>;

/** Messages above this size are refused unread. */
inline constexpr std::size_t max_message_size = std::size_t{16} * 1024 * 1024;

struct DispatcherOptions {
  std::vector<std::string> origins;
  std::string window_label;
  PermissionSet permissions;
  MainThreadPoster post_to_main;
  std::function<bool()> on_main_thread;
};

class Dispatcher {
public:
  explicit Dispatcher(DispatcherOptions options);

  /** Adds a command; a second command of the same name is refused. */
  Result<Unit> add(Command command);

  void dispatch(const CallContext &caller, std::string_view message, TextReply reply) const;

private:
  [[nodiscard]] bool trusted(const CallContext &caller) const;

  DispatcherOptions options_;
  std::map<std::string, Command, std::less<>> commands_;
};

/** Checks `args` against the command's argument list; the error names argument and command. */
Result<Unit> check_arguments(const Command &command, const nlohmann::json &args);

} // namespace inkvoyage::bridge
