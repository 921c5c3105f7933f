#pragma once
// What a bridge command is: a name, the permission it needs, and a handler that answers exactly
// once, now or later (always on the main thread).

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "result.hpp"

namespace inkvoyage {

/** Who sent a call: the origin the relay stamped and the label of the window. */
struct CallContext {
  std::string origin;
  std::string window_label;
};

using Reply = std::function<void(Result<nlohmann::json>)>;
using CommandHandler = std::function<void(const nlohmann::json &args, Reply reply)>;

/** Hands a task to the main thread; callable from any thread. */
using MainThreadPoster = std::function<void(std::function<void()>)>;

enum class Permission {
  // Document commands: only the origin check applies.
  app_document,
  // Everything else must be named in the permission set as well.
  permission_set,
};

/** What a command expects of one argument; checked before the handler runs. */
enum class ArgumentType {
  text,
  number,
  boolean,
  object,
  array,
  text_or_null,
};

struct Argument {
  std::string name;
  ArgumentType type;
  bool required = true;
};

struct Command {
  std::string name;
  Permission permission;
  CommandHandler handler;
  std::vector<Argument> arguments = {};
};

} // namespace inkvoyage
