/*
 * Checks how the interface's two documents are stored on disk: where their folder lies, how they
 * are loaded and saved, and how leftovers of interrupted saves are cleared. Most tests work in a
 * temporary folder, some through the commands and some through load and save directly. Expected
 * errors are compared as exact text, including the system's error number. A last group plants
 * files with names close to those a save uses, to fix which of them the cleanup may delete.
 */
#include "documents/documents.hpp"

#include <map>
#include <optional>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_support.hpp"

namespace inkvoyage::documents {
namespace {

namespace fs = std::filesystem;
using testing::call;
using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;

// The lookup owns its copy of the map. It tells an unset variable (nothing) from one set to empty
// text, and the directory tests need both.
EnvLookup env_of(std::map<std::string, std::string> values) {
  return [values = std::move(values)](const char *name) -> std::optional<std::string> {
    const auto found = values.find(name);
    return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
  };
}

// An empty variable counts as unset, for HOME as well as for the XDG one, and with neither usable
// the answer is an error rather than a relative path.
TEST(ConfigDirectory, FollowsXdgThenHomeThenFailsAsUnknownPath) {
  struct Case {
    std::map<std::string, std::string> env;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {{{"XDG_CONFIG_HOME", "/x/config"}, {"HOME", "/home/u"}}, "/x/config/io.github.inkvoyage"},
      {{{"HOME", "/home/u"}}, "/home/u/.config/io.github.inkvoyage"},
      // A relative XDG value is ignored, as the XDG rules say.
      {{{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/home/u"}},
       "/home/u/.config/io.github.inkvoyage"},
      {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.config/io.github.inkvoyage"},
      {{}, std::nullopt},
      {{{"HOME", ""}}, std::nullopt},
  };
  for (const Case &c : cases) {
    Result<fs::path> dir = config_directory("io.github.inkvoyage", env_of(c.env));
    if (c.expected) {
      ASSERT_TRUE(dir.ok()) << dir.error();
      EXPECT_EQ(dir->string(), *c.expected);
    } else {
      ASSERT_FALSE(dir.ok());
      EXPECT_EQ(dir.error(), "unknown path");
    }
  }
  // With only HOME set, the cache and data folders fall back to their own places below it in the
  // same way.
  EXPECT_EQ(cache_directory("id", env_of({{"HOME", "/h"}}))->string(), "/h/.cache/id");
  EXPECT_EQ(data_directory("id", env_of({{"HOME", "/h"}}))->string(), "/h/.local/share/id");
}

TEST(Documents, FirstRunAnswersDefaultsAndCreatesNothing) {
  TempDir temp;
  const fs::path dir = temp.path() / "config" / "io.github.inkvoyage";
  const auto commands = documents::commands([dir] { return Result<fs::path>(dir); });
  EXPECT_EQ(call(commands, "load_app_preferences").value(), "{}");
  EXPECT_EQ(call(commands, "load_continue_reading").value(), "[]");
  // The outermost folder is checked, so a load that created even part of the path would fail.
  EXPECT_FALSE(fs::exists(temp.path() / "config"));
}

TEST(Documents, SaveCreatesMissingFoldersWithUmaskRights) {
  TempDir temp;
  const fs::path dir = temp.path() / "a" / "b" / "io.github.inkvoyage";
  // The mask belongs to the whole process, so it is set to a known value and put back before any
  // assertion can leave the test. With 022, a folder asked for as 0777 gets 0755.
  const mode_t old_mask = ::umask(022);
  Result<Unit> saved = save(dir, preferences, "{}");
  ::umask(old_mask);
  ASSERT_TRUE(saved.ok()) << saved.error();
  struct stat info {};
  ASSERT_EQ(::stat(dir.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  // The outermost new folder is checked as well as the innermost, as both were created by the one
  // save.
  ASSERT_EQ(::stat((temp.path() / "a").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  EXPECT_EQ(read_bytes(dir / "preferences.json"), "{}");
}

TEST(Documents, SaveThenLoadIsByteForByte) {
  TempDir temp;
  // Empty text, CRLF line ends, multi-byte characters, text that is not JSON and a large body: a
  // save neither parses nor converts what it stores.
  const std::string texts[] = {
      "",
      "{\n  \"themeId\": \"pureBlack\",\n  \"accentIndex\": 3\n}",
      "[\r\n  {\"title\": \"Caf\xC3\xA9 \xF0\x9F\x93\x9A\"}\r\n]",
      "not json at all, kept as it is\n\n",
      std::string(300000, 'x'),
  };
  for (const std::string &text : texts) {
    ASSERT_TRUE(save(temp.path(), continue_reading, text).ok());
    EXPECT_EQ(read_bytes(temp.path() / "continue-reading.json"), text);
    Result<std::string> loaded = load(temp.path(), continue_reading);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(*loaded, text);
  }
}

TEST(Documents, SaveLeavesNoTemporaryFilesAndKeepsTheFileMode) {
  TempDir temp;
  ASSERT_TRUE(save(temp.path(), preferences, "one").ok());
  // Narrower than the usual mode of a new file, so a second save that did not carry the mode over
  // would show.
  ASSERT_EQ(::chmod((temp.path() / "preferences.json").c_str(), 0600), 0);
  ASSERT_TRUE(save(temp.path(), preferences, "two").ok());
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(temp.path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"preferences.json"});
  struct stat info {};
  ASSERT_EQ(::stat((temp.path() / "preferences.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Loading and saving must fail with the same system text, and the folder in the way must survive.
TEST(Documents, FolderInPlaceOfTheFileFailsBothWays) {
  TempDir temp;
  fs::create_directories(temp.path() / "preferences.json");
  Result<std::string> loaded = load(temp.path(), preferences);
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error(), "Is a directory (os error 21)");
  Result<Unit> saved = save(temp.path(), preferences, "{}");
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), "Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(temp.path() / "preferences.json"));
  // The failed save cleaned up after itself.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1);
}

TEST(Documents, InvalidUtf8FailsTheLoadUntilTheNextSave) {
  TempDir temp;
  // In turn: a byte that never occurs in UTF-8, a two-byte sequence cut short, the surrogate
  // U+D800, an overlong form of "/", and U+110000, one past the highest code point.
  const std::string bad_texts[] = {"{\"a\": \"\xFF\"}", "\xC3", "\xED\xA0\x80", "\xC0\xAF",
                                   "\xF4\x90\x80\x80"};
  for (const std::string &bad : bad_texts) {
    write_bytes(temp.path() / "preferences.json", bad);
    Result<std::string> loaded = load(temp.path(), preferences);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error(), "stream did not contain valid UTF-8");
  }
  // Saving does not depend on the old content, so it is the way out of a damaged file.
  ASSERT_TRUE(save(temp.path(), preferences, "{}").ok());
  EXPECT_EQ(load(temp.path(), preferences).value(), "{}");
}

TEST(Documents, AFileInPlaceOfTheFolderGivesTheSystemMessage) {
  TempDir temp;
  write_bytes(temp.path() / "config", "not a folder");
  const fs::path dir = temp.path() / "config" / "io.github.inkvoyage";
  // The parent is a regular file, so neither call can get below it, and the save must not replace
  // it with a folder.
  EXPECT_EQ(load(dir, preferences).error(), "Not a directory (os error 20)");
  EXPECT_EQ(save(dir, preferences, "{}").error(), "Not a directory (os error 20)");
  EXPECT_EQ(read_bytes(temp.path() / "config"), "not a folder");
}

TEST(Documents, UnreadableFileAndUnwritableFolderGiveTheSystemMessage) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "file rights do not bind the superuser";
  }
  TempDir temp;
  write_bytes(temp.path() / "preferences.json", "{}");
  ASSERT_EQ(::chmod((temp.path() / "preferences.json").c_str(), 0), 0);
  EXPECT_EQ(load(temp.path(), preferences).error(), "Permission denied (os error 13)");
  // The folder can still be read and entered, but no new file can be created in it.
  ASSERT_EQ(::chmod(temp.path().c_str(), 0500), 0);
  EXPECT_EQ(save(temp.path(), preferences, "[]").error(), "Permission denied (os error 13)");
}

TEST(Documents, UnknownPathFailsEveryCommand) {
  // The folder lookup itself fails, and each command must pass its error on unchanged.
  const auto commands = documents::commands([] { return Result<fs::path>(Error{"unknown path"}); });
  for (const char *name : {"load_app_preferences", "load_continue_reading"}) {
    EXPECT_EQ(call(commands, name).error(), "unknown path");
  }
  for (const char *name : {"save_app_preferences", "save_continue_reading"}) {
    EXPECT_EQ(call(commands, name, {{"json", "{}"}}).error(), "unknown path");
  }
}

// A process id that belonged to a process which has ended.
pid_t ended_process() {
  const pid_t child = ::fork();
  // The child leaves by _exit, which skips the exit handlers and buffered output it inherited from
  // the test program. Waiting for it then removes its process entry, so the id no longer names
  // even a zombie.
  if (child == 0) {
    ::_exit(0);
  }
  ::waitpid(child, nullptr, 0);
  return child;
}

// Plants names that must go beside near misses that must stay, runs the cleanup once and checks
// both groups.
TEST(InterruptedSaves, OnlyTheirTemporaryFilesAreRemoved) {
  TempDir temp;
  const fs::path &dir = temp.path();
  const std::string gone = std::to_string(ended_process());
  const std::string self = std::to_string(::getpid());
  // The parent is a handy process, other than this one, that is still running.
  const std::string running = std::to_string(::getppid());
  // The full form is a dot, a known document name, a process id, a dash, ten lowercase letters or
  // digits and ".tmp". Files with an ended id or the caller's own go at once. The entry with the
  // running id must stay last, because it is picked by position and aged below.
  const std::vector<std::string> removed{
      ".preferences.json." + gone + "-0a1b2c3d4e.tmp",
      ".continue-reading.json." + gone + "-zzzzzzzzzz.tmp",
      ".preferences.json." + self + "-abcdefghij.tmp",
      ".continue-reading.json." + running + "-oldoldold0.tmp",
  };
  // Apart from the documents and the unrelated file, the names after the running save each break
  // one part of the form: 9 or 11 characters instead of ten, capitals, an added ending, a missing,
  // malformed or zero process id, no leading dot, an unknown document, or no dot before the id.
  const std::vector<std::string> kept{
      "preferences.json",
      "continue-reading.json",
      ".continue-reading.json." + running + "-0123456789.tmp", // a save still running
      ".preferences.json." + gone + "-abcdefghi.tmp",
      ".preferences.json." + gone + "-abcdefghijk.tmp",
      ".preferences.json." + gone + "-ABCDEFGHIJ.tmp",
      ".preferences.json." + gone + "-abcdefghij.tmp.bak",
      ".preferences.json.-abcdefghij.tmp",
      ".preferences.json.12x-abcdefghij.tmp",
      ".preferences.json.0-abcdefghij.tmp",
      "preferences.json." + gone + "-abcdefghij.tmp",
      ".favourites.json." + gone + "-abcdefghij.tmp",
      ".preferences.json" + gone + "-abcdefghij.tmp",
      "notes.txt",
  };
  for (const auto &name : removed) {
    write_bytes(dir / name, "half a document");
  }
  for (const auto &name : kept) {
    write_bytes(dir / name, "keep");
  }
  // Old enough to be abandoned even though its process id is in use.
  const fs::path old = dir / removed.back();
  fs::last_write_time(old, fs::last_write_time(old) - std::chrono::hours(1));
  // A folder and a link of the very form are not files a save made.
  const std::string folder_name = ".preferences.json." + gone + "-folder0000.tmp";
  // Both tails have exactly ten characters, so the names fit the form and only the kind of entry
  // can spare them.
  const std::string link_name = ".continue-reading.json." + gone + "-link000000.tmp";
  fs::create_directory(dir / folder_name);
  write_bytes(dir / folder_name / ("preferences.json." + gone + "-abcdefghij.tmp"), "inside");
  write_bytes(dir / "target", "target");
  fs::create_symlink(dir / "target", dir / link_name);

  remove_interrupted_saves(dir);

  for (const auto &name : removed) {
    EXPECT_FALSE(fs::exists(dir / name)) << name;
  }
  for (const auto &name : kept) {
    EXPECT_EQ(read_bytes(dir / name), "keep") << name;
  }
  EXPECT_TRUE(fs::is_directory(dir / folder_name));
  EXPECT_TRUE(fs::is_symlink(dir / link_name));
  // The cleanup must not have followed the link and touched the file behind it.
  EXPECT_EQ(read_bytes(dir / "target"), "target");
}

TEST(InterruptedSaves, AMissingFolderIsNotCreated) {
  TempDir temp;
  const fs::path dir = temp.path() / "config" / "io.github.inkvoyage";
  remove_interrupted_saves(dir);
  // The form that takes a folder lookup must put up with a failing one and do nothing.
  remove_interrupted_saves([] { return Result<fs::path>(Error{"unknown path"}); });
  EXPECT_FALSE(fs::exists(temp.path() / "config"));
}

} // namespace
} // namespace inkvoyage::documents
