#pragma once
// Reading a command's arguments: the one place that decides whether an argument is there and of
// the expected kind, and the one form of the error that names the argument and its command. The
// dispatcher checks every command's declared arguments with it; a command that reads more out of
// an argument (a method token, header pairs, an id) words its own refusals the same way.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/command.hpp"
#include "result.hpp"

namespace inkvoyage::bridge {

inline Error invalid_argument(std::string_view command, std::string_view name,
                              std::string_view problem) {
  return Error{"invalid argument `" + std::string(name) + "` for command `" + std::string(command) +
               "`: " + std::string(problem)};
}

/** The argument `name` of a call; null when it is absent or null and not `required`. */
inline Result<const nlohmann::json *> find_argument(std::string_view command,
                                                    const nlohmann::json &args,
                                                    std::string_view name, bool required = true) {
  if (!args.is_object()) {
    return Error{"invalid arguments for command `" + std::string(command) +
                 "`: expected an object"};
  }
  const auto found = args.find(name);
  if (found == args.end() || found->is_null()) {
    if (!required) {
      return static_cast<const nlohmann::json *>(nullptr);
    }
    return invalid_argument(command, name, "missing");
  }
  return &*found;
}

inline Result<std::string> text_argument(std::string_view command, const nlohmann::json &args,
                                         std::string_view name) {
  auto found = find_argument(command, args, name);
  if (!found.ok()) {
    return Error{found.error()};
  }
  if (!(*found)->is_string()) {
    return invalid_argument(command, name, "expected a string");
  }
  return (*found)->get<std::string>();
}

inline bool has_type(const nlohmann::json &value, ArgumentType type) {
  switch (type) {
  case ArgumentType::text:
    return value.is_string();
  case ArgumentType::number:
    return value.is_number();
  case ArgumentType::boolean:
    return value.is_boolean();
  case ArgumentType::object:
    return value.is_object();
  case ArgumentType::array:
    return value.is_array();
  case ArgumentType::text_or_null:
    return value.is_string() || value.is_null();
  }
  return false;
}

inline const char *type_name(ArgumentType type) {
  switch (type) {
  case ArgumentType::text:
    return "a string";
  case ArgumentType::number:
    return "a number";
  case ArgumentType::boolean:
    return "a boolean";
  case ArgumentType::object:
    return "an object";
  case ArgumentType::array:
    return "an array";
  case ArgumentType::text_or_null:
    return "a string or null";
  }
  return "a value";
}

/** Checks `args` against a declared argument list; the error names the argument and command. */
inline Result<Unit> check_arguments(std::string_view command, const nlohmann::json &args,
                                    const std::vector<Argument> &expected) {
  for (const Argument &argument : expected) {
    // Null is a value of its own for an argument that may be null, not its absence.
    const bool null_given = argument.type == ArgumentType::text_or_null && args.is_object() &&
                            args.contains(argument.name) && args.at(argument.name).is_null();
    if (null_given) {
      continue;
    }
    auto found = find_argument(command, args, argument.name, argument.required);
    if (!found.ok()) {
      return Error{found.error()};
    }
    if (*found != nullptr && !has_type(**found, argument.type)) {
      return invalid_argument(command, argument.name,
                              std::string("expected ") + type_name(argument.type));
    }
  }
  return Unit{};
}

} // namespace inkvoyage::bridge
