// A process saving a document in a loop is killed at random moments; whatever moment it dies,
// the file on disk must hold one complete text that was saved, never a mix or a shortened one,
// and the temporary files the killed saves left are gone after the next start.

#include <csignal>
#include <random>
#include <set>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "documents/documents.hpp"
#include "test_support.hpp"

namespace inkvoyage::documents {
namespace {

std::vector<std::string> make_texts() {
  std::vector<std::string> texts;
  for (int i = 0; i < 40; ++i) {
    std::string text = "{\n  \"version\": " + std::to_string(i) + ",\n  \"filler\": \"";
    text.append(static_cast<std::size_t>(i) * 1531 + 17, static_cast<char>('a' + i % 26));
    text += "\"\n}";
    texts.push_back(std::move(text));
  }
  return texts;
}

TEST(Durability, AKilledSaveLeavesACompleteDocument) {
  testing::TempDir temp;
  const std::vector<std::string> texts = make_texts();
  const std::set<std::string> complete(texts.begin(), texts.end());
  ASSERT_TRUE(save(temp.path(), preferences, texts[0]).ok());

  std::mt19937 random(20261215);
  std::uniform_int_distribution<int> delay_us(0, 4000);
  std::uniform_int_distribution<std::size_t> first(0, texts.size() - 1);
  int killed_while_running = 0;
  for (int round = 0; round < 1000; ++round) {
    const std::size_t start = first(random);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      ::alarm(20); // never outlive a stuck parent
      for (std::size_t k = start;; ++k) {
        if (!save(temp.path(), preferences, texts[k % texts.size()]).ok()) {
          ::_exit(3);
        }
      }
    }
    ::usleep(static_cast<useconds_t>(delay_us(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped on its own, status " << status;
    ++killed_while_running;

    Result<std::string> on_disk = load(temp.path(), preferences);
    ASSERT_TRUE(on_disk.ok()) << on_disk.error();
    ASSERT_TRUE(complete.count(*on_disk) == 1)
        << "round " << round << ": " << on_disk->size() << " bytes, not a saved text";
  }
  EXPECT_EQ(killed_while_running, 1000);

  // The killed saves left their temporary files; the next start removes every one of them.
  std::size_t left_behind = 0;
  for (const auto &entry : std::filesystem::directory_iterator(temp.path())) {
    left_behind += entry.path().filename() != "preferences.json" ? 1 : 0;
  }
  EXPECT_GT(left_behind, 0u);
  remove_interrupted_saves(temp.path());
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(temp.path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"preferences.json"});
  EXPECT_TRUE(complete.count(load(temp.path(), preferences).value()) == 1);
}

} // namespace
} // namespace inkvoyage::documents
