/*
 * Holds either a value or an Error in a variant, and the index tells which. Implicit constructors
 * let a function return either one directly; callers test the result before reading it.
 */
#pragma once
// Results as values at module boundaries: a value or an error text.

#include <string>
#include <utility>
#include <variant>

namespace inkvoyage {

struct Error {
  std::string message;
};

template <typename T> class Result {
public:
  Result(T value)
      : state_(std::in_place_index<0>, std::move(value)) {} // NOLINT(google-explicit-constructor)
  Result(Error error)
      : state_(std::in_place_index<1>, std::move(error)) {} // NOLINT(google-explicit-constructor)

  [[nodiscard]] bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  // Throws std::bad_variant_access when an error is held, as error() does when a value is.
  T &value() { return std::get<0>(state_); }
  const T &value() const { return std::get<0>(state_); }
  T &operator*() { return value(); }
  const T &operator*() const { return value(); }
  T *operator->() { return &value(); }
  const T *operator->() const { return &value(); }
  [[nodiscard]] const std::string &error() const { return std::get<1>(state_).message; }

private:
  std::variant<T, Error> state_;
};

// The value of a success with nothing to return, since a variant cannot hold void.
struct Unit {};

} // namespace inkvoyage
