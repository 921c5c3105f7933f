/*
 * Keeps small text documents as files in per-user folders and offers loading and saving them as
 * bridge commands. A command handler asks for its folder on each call, then reads the whole file
 * or replaces it. A save writes a temporary file beside the document, flushes it and renames it
 * over the old one, so a reader finds either the old text or the new, not a mixture. The temporary
 * name carries the process id, by which the cleanup recognises files that killed processes left
 * behind. That cleanup belongs before this process's first save.
 */
#include "documents/documents.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace inkvoyage::documents {

namespace fs = std::filesystem;

namespace {

Error os_error(int code) {
  return Error{std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")"};
}

Error os_error(const std::error_code &code) {
  // The values of these two categories are errno numbers here, which strerror can word; a value of
  // another category would get an unrelated text.
  if (code.category() == std::generic_category() || code.category() == std::system_category()) {
    return os_error(code.value());
  }
  return Error{code.message()};
}

// Closes a descriptor on every path out of a function.
class FileDescriptor {
public:
  // Takes ownership of `fd`. A negative value, as from a failed open, is allowed and is not
  // closed.
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor &) = delete;
  FileDescriptor &operator=(const FileDescriptor &) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  [[nodiscard]] int get() const { return fd_; }
  [[nodiscard]] bool valid() const { return fd_ >= 0; }
  // Closing can report a late write failure, so the save checks it.
  int close() {
    const int result = ::close(fd_);
    // Cleared even when closing failed, so the destructor doesn't close the same number again, by
    // then perhaps another file's.
    fd_ = -1;
    return result;
  }

private:
  int fd_;
};

// The variable wins if it holds an absolute path; a relative or empty value counts as unset. With
// XDG_CACHE_HOME=/x the result is /x/<identifier>; with it unset and HOME=/home/u it is
// /home/u/.cache/<identifier>.
Result<fs::path> base_directory(const char *variable, const char *home_relative,
                                const std::string &identifier, const EnvLookup &env) {
  if (const std::optional<std::string> value = env(variable); value && !value->empty()) {
    fs::path path(*value);
    if (path.is_absolute()) {
      return path / identifier;
    }
  }
  if (const std::optional<std::string> home = env("HOME"); home && !home->empty()) {
    fs::path path(*home);
    if (path.is_absolute()) {
      return path / home_relative / identifier;
    }
  }
  // The interface only tells success from failure; this short text is the one it has always had.
  return Error{"unknown path"};
}

// The lead byte sets the sequence's length and the range allowed for the second byte. E2 82 AC
// passes as one three-byte character. C0 AF fails at once, since C0 is no valid lead byte, and ED
// A0 80 fails because A0 is above the 9F that ED allows.
bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (byte >= 0xC2 && byte <= 0xDF) {
      length = 2;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      length = 3;
      if (byte == 0xE0) {
        low = 0xA0; // overlong
      } else if (byte == 0xED) {
        high = 0x9F; // surrogates
      }
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      length = 4;
      if (byte == 0xF0) {
        // A lower second byte would spell a character below U+10000, which has a shorter form.
        low = 0x90;
      } else if (byte == 0xF4) {
        // A higher second byte would go past U+10FFFF, the last code point.
        high = 0x8F;
      }
    } else {
      return false;
    }
    // The text ends inside a sequence; this test also keeps the loop below within bounds.
    if (i + length > n) {
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      const unsigned char lo = k == 1 ? low : 0x80;
      const unsigned char hi = k == 1 ? high : 0xBF;
      if (next < lo || next > hi) {
        return false;
      }
    }
    i += length;
  }
  return true;
}

// A write may take only part of the text, so the loop drops what was written and goes on with the
// rest. An interrupted write is tried again.
Result<Unit> write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return os_error(errno);
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return Unit{};
}

constexpr std::string_view temporary_digits = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr std::size_t temporary_suffix_length = 10;
constexpr std::string_view temporary_ending = ".tmp";

// ".<file name>.<pid>-<10 of [0-9a-z]>.tmp": unique per process and attempt, and recognisable
// afterwards, so one left by a killed process can be told from anything else in the folder.
std::string temporary_name(const std::string &file_name) {
  // One generator per thread, so saves on different threads need no lock here.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  std::string suffix;
  for (std::size_t i = 0; i < temporary_suffix_length; ++i) {
    suffix += temporary_digits[random() % temporary_digits.size()];
  }
  return "." + file_name + "." + std::to_string(::getpid()) + "-" + suffix +
         std::string(temporary_ending);
}

// The process id in `name` when it is a temporary name of `kind`'s saves.
std::optional<pid_t> temporary_owner(std::string_view name, const DocumentKind &kind) {
  const std::string prefix = "." + std::string(kind.file_name) + ".";
  if (!name.starts_with(prefix) || !name.ends_with(temporary_ending)) {
    return std::nullopt;
  }
  name.remove_prefix(prefix.size());
  name.remove_suffix(temporary_ending.size());
  const auto dash = name.find('-');
  // With the prefix and ending gone, "4242-0a1b2c3d4e" has its dash at 4 and 15 - 4 - 1 = 10
  // characters after it. At most ten digits also keeps the sum below from overflowing a long long.
  if (dash == std::string_view::npos || dash == 0 || dash > 10 ||
      name.size() - dash - 1 != temporary_suffix_length) {
    return std::nullopt;
  }
  long long pid = 0;
  for (char c : name.substr(0, dash)) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    pid = pid * 10 + (c - '0');
  }
  for (char c : name.substr(dash + 1)) {
    if (temporary_digits.find(c) == std::string_view::npos) {
      return std::nullopt;
    }
  }
  // Ten digits can still exceed pid_t, and kill would take 0 as the caller's whole process group.
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) {
    return std::nullopt;
  }
  return static_cast<pid_t>(pid);
}

// A save finishes within moments; a temporary file this old is abandoned even if its process
// id now belongs to another program.
constexpr auto abandoned_after = std::chrono::minutes(10);

// Signal 0 sends nothing and only tests whether the process exists. Only ESRCH means it is gone; a
// refusal for lack of rights means it still runs. With a live owner, a file changed 3 minutes ago
// is kept and one changed 12 minutes ago is not.
bool still_being_written(pid_t owner, const struct stat &info) {
  // At start this process has saved nothing yet: a file naming its id is an earlier process's.
  if (owner == ::getpid() || (::kill(owner, 0) != 0 && errno == ESRCH)) {
    return false;
  }
  const auto modified = std::chrono::system_clock::from_time_t(info.st_mtime);
  return std::chrono::system_clock::now() - modified < abandoned_after;
}

} // namespace

Result<fs::path> config_directory(const std::string &identifier, const EnvLookup &env) {
  return base_directory("XDG_CONFIG_HOME", ".config", identifier, env);
}

Result<fs::path> cache_directory(const std::string &identifier, const EnvLookup &env) {
  return base_directory("XDG_CACHE_HOME", ".cache", identifier, env);
}

Result<fs::path> data_directory(const std::string &identifier, const EnvLookup &env) {
  return base_directory("XDG_DATA_HOME", ".local/share", identifier, env);
}

EnvLookup process_environment() {
  return [](const char *name) -> std::optional<std::string> {
    if (const char *value = std::getenv(name)) {
      return std::string(value);
    }
    // Only an unset HOME falls back to the user database; one set to an empty string was already
    // returned above as it is.
    if (std::strcmp(name, "HOME") == 0) {
      const struct passwd *entry = ::getpwuid(::getuid());
      if (entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] != '\0') {
        return std::string(entry->pw_dir);
      }
    }
    return std::nullopt;
  };
}

Result<std::string> load(const fs::path &directory, const DocumentKind &kind) {
  const fs::path file = directory / kind.file_name;
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    // A document not saved yet is no error: the caller gets the kind's default text. Other
    // failures, such as missing rights, are reported.
    if (errno == ENOENT) {
      return std::string(kind.text_when_missing);
    }
    return os_error(errno);
  }
  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return os_error(errno);
    }
    if (got == 0) {
      break;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  // Checked on the whole text, because a character may be split between two reads.
  if (!valid_utf8(text)) {
    return Error{"stream did not contain valid UTF-8"};
  }
  return text;
}

Result<Unit> save(const fs::path &directory, const DocumentKind &kind, std::string_view text) {
  std::error_code code;
  // A folder that already exists is not an error here.
  fs::create_directories(directory, code);
  if (code) {
    return os_error(code);
  }
  const fs::path file = directory / kind.file_name;
  fs::path temporary;
  int raw_fd = -1;
  // A name left behind by an earlier, killed process is skipped, never reused.
  for (int attempt = 0; attempt < 16 && raw_fd < 0; ++attempt) {
    temporary = directory / temporary_name(kind.file_name);
    // O_EXCL makes open fail with EEXIST if the name is taken. Only that failure draws a new name,
    // up to 16 times in all.
    raw_fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (raw_fd < 0 && errno != EEXIST) {
      break;
    }
  }
  FileDescriptor fd(raw_fd);
  if (!fd.valid()) {
    return os_error(errno);
  }
  // For failures up to and including the rename. The caller builds the error first, so errno is
  // read before unlink can change it.
  auto fail = [&temporary](Error error) -> Result<Unit> {
    ::unlink(temporary.c_str());
    return error;
  };
  // A replaced document keeps the access rights it had.
  struct stat existing {};
  // The mask strips the file type bits from st_mode, and fchmod, unlike the mode given to open, is
  // not narrowed by the umask.
  if (::stat(file.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    ::fchmod(fd.get(), existing.st_mode & 07777);
  }
  if (Result<Unit> written = write_all(fd.get(), text); !written.ok()) {
    return fail(Error{written.error()});
  }
  // The data must be on disk before the rename, or a crash could leave the document's name on an
  // incomplete file.
  if (::fsync(fd.get()) != 0 || fd.close() != 0) {
    return fail(os_error(errno));
  }
  // Both names are in the same folder, so the old document is replaced in one step.
  if (::rename(temporary.c_str(), file.c_str()) != 0) {
    return fail(os_error(errno));
  }
  // The rename itself must reach the disk too, or a crash could bring the old name back.
  FileDescriptor folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // An error here comes after the rename: the new text is already in place, though it may not
  // survive a crash.
  if (!folder.valid() || ::fsync(folder.get()) != 0) {
    return os_error(errno);
  }
  return Unit{};
}

// Call this before this process's first save: a temporary file with its own process id counts as
// abandoned and would be deleted.
void remove_interrupted_saves(const fs::path &directory) {
  std::error_code code;
  fs::directory_iterator entries(directory, code);
  if (code) {
    return; // no folder yet, or one that cannot be read: nothing to tidy
  }
  for (const fs::directory_entry &entry : entries) {
    const std::string name = entry.path().filename().string();
    for (const DocumentKind *kind : {&preferences, &continue_reading}) {
      const std::optional<pid_t> owner = temporary_owner(name, *kind);
      struct stat info {};
      // The name is tested first, so `*owner` is read only when there is one. lstat doesn't follow
      // links, so a symbolic link with a matching name is left alone.
      if (!owner || ::lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
          still_being_written(*owner, info)) {
        continue;
      }
      ::unlink(entry.path().c_str());
    }
  }
}

void remove_interrupted_saves(const std::function<Result<fs::path>()> &directory) {
  if (Result<fs::path> folder = directory(); folder.ok()) {
    remove_interrupted_saves(*folder);
  }
}

std::vector<Command> commands(const std::function<Result<fs::path>()> &directory) {
  auto loader = [directory](const DocumentKind &kind) -> CommandHandler {
    // `kind` is captured by reference, so the DocumentKind must outlive the handlers. The file is
    // read during the call, on the thread that runs the handler.
    return [directory, &kind](const nlohmann::json &, const Reply &reply) {
      Result<fs::path> folder = directory();
      if (!folder.ok()) {
        reply(Error{folder.error()});
        return;
      }
      Result<std::string> text = load(*folder, kind);
      if (!text.ok()) {
        reply(Error{text.error()});
        return;
      }
      // The document goes back as one JSON string; its content is not parsed here.
      reply(nlohmann::json(std::move(*text)));
    };
  };
  auto saver = [directory](const DocumentKind &kind) -> CommandHandler {
    return [directory, &kind](const nlohmann::json &args, const Reply &reply) {
      Result<fs::path> folder = directory();
      if (!folder.ok()) {
        reply(Error{folder.error()});
        return;
      }
      // The lookup relies on the argument list below: the dispatcher has already made sure that
      // `json` is there and is a string.
      Result<Unit> saved = save(*folder, kind, args.at("json").get_ref<const std::string &>());
      if (!saved.ok()) {
        reply(Error{saved.error()});
        return;
      }
      // Null stands for success without a value.
      reply(nlohmann::json(nullptr));
    };
  };
  const std::vector<Argument> text_argument{{"json", ArgumentType::text}};
  return {
      {"load_app_preferences", Permission::app_document, loader(preferences)},
      {"save_app_preferences", Permission::app_document, saver(preferences), text_argument},
      {"load_continue_reading", Permission::app_document, loader(continue_reading)},
      {"save_continue_reading", Permission::app_document, saver(continue_reading), text_argument},
  };
}

} // namespace inkvoyage::documents
