#pragma once
// The two documents the interface keeps in the per-user configuration directory, read and
// written as whole texts. The host never looks inside them.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/command.hpp"
#include "result.hpp"

namespace inkvoyage::documents {

struct DocumentKind {
  const char *file_name;
  const char *text_when_missing;
};

inline constexpr DocumentKind preferences{"preferences.json", "{}"};
inline constexpr DocumentKind continue_reading{"continue-reading.json", "[]"};

/** Looks up an environment variable; empty optional when unset. */
using EnvLookup = std::function<std::optional<std::string>(const char *)>;

/**
 * `$XDG_CONFIG_HOME/<identifier>`, falling back to `~/.config/<identifier>`;
 * "unknown path" when neither names an absolute folder.
 */
Result<std::filesystem::path> config_directory(const std::string &identifier, const EnvLookup &env);

/** The same rule for `$XDG_CACHE_HOME` / `~/.cache` and `$XDG_DATA_HOME` / `~/.local/share`. */
Result<std::filesystem::path> cache_directory(const std::string &identifier, const EnvLookup &env);
Result<std::filesystem::path> data_directory(const std::string &identifier, const EnvLookup &env);

/** The process environment, with the home folder from the password database as a last resort. */
EnvLookup process_environment();

/** Reads the document; its missing-file text when there is no file. Never creates anything. */
Result<std::string> load(const std::filesystem::path &directory, const DocumentKind &kind);

/**
 * Replaces the document with `text`, creating the directory first. The new content is complete
 * on disk before it takes the old one's place, so a crash leaves either the old or the new text.
 */
Result<Unit> save(const std::filesystem::path &directory, const DocumentKind &kind,
                  std::string_view text);

/**
 * Removes the temporary files that saves of the two documents left behind when their process
 * was killed: only names of exactly the form a save gives them, only regular files, only in
 * `directory`, and only when the process that wrote one has ended (or the file is too old to
 * belong to a save still running). Never creates the folder; failures are ignored.
 */
void remove_interrupted_saves(const std::filesystem::path &directory);

/** The same, for the folder `directory` names when it can name one (start-up's single call). */
void remove_interrupted_saves(const std::function<Result<std::filesystem::path>()> &directory);

/** The four document commands; `directory` is asked afresh for every call. */
std::vector<Command> commands(const std::function<Result<std::filesystem::path>()> &directory);

} // namespace inkvoyage::documents
