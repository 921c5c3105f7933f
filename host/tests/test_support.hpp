/*
 * Gives tests a folder that removes itself, whole-file reads and writes, and a way to call one
 * command by name and get its result as a return value.
 */
#pragma once
// What the host's tests share: temporary folders, file bytes, and running a command's handler.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/command.hpp"

namespace inkvoyage::testing {

class TempDir {
public:
  TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "inkvoyage-test-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so the pattern must be a writable string.
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    // Entries cannot be removed from a folder its owner may not write to, so access is restored
    // first; errors are dropped because a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would delete the same folder while the other object still uses it.
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  [[nodiscard]] const std::filesystem::path &path() const { return path_; }

private:
  std::filesystem::path path_;
};

inline std::string read_bytes(const std::filesystem::path &file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::filesystem::path &file, const std::string &bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Runs a command straight through its handler (no dispatcher) and returns what it answered.
inline Result<nlohmann::json> call(const std::vector<Command> &commands, const std::string &name,
                                   const nlohmann::json &args = nlohmann::json::object()) {
  for (const Command &command : commands) {
    if (command.name == name) {
      std::optional<Result<nlohmann::json>> answer;
      command.handler(args,
                      [&answer](Result<nlohmann::json> result) { answer = std::move(result); });
      // The handler must answer before it returns: value() throws if the callback has set nothing
      // by now.
      return answer.value();
    }
  }
  return Error{"no command " + name};
}

} // namespace inkvoyage::testing
