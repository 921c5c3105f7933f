/*
 * Checks that the graphics renderer's name is asked for once per machine and then read back from a
 * small file. A record pairs a key with the renderer; remembered_renderer takes the file, the
 * current key and a probe, and runs the probe only when the file holds no usable record for that
 * key. The tests count probe runs to tell a stored answer from a fresh one.
 */
#include "platform/renderer_cache.hpp"

#include <gtest/gtest.h>

#include "platform/renderer_record.hpp"
#include "test_support.hpp"

namespace inkvoyage::platform {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;

const std::string key = "node /dev/dri/renderD128 virtio_gpu 1 1 vendor=0x1af4\ngl 6.1.0-18\n";
const std::string llvmpipe = "llvmpipe (LLVM 15.0.6, 256 bits)";

// A probe that answers `answer` and counts how often it was asked.
struct CountingProbe {
  std::optional<std::string> answer;
  int asked = 0;
  // The callable points back at this struct, so the struct must outlive it, and an answer changed
  // later is what the next run returns.
  RendererProbe probe() {
    return [this] {
      ++asked;
      return answer;
    };
  }
};

TEST(RendererRecord, HoldsTheRendererForItsKeyOnly) {
  // An empty renderer is a real value and must come back as an empty string, not as nullopt; the
  // quoted name shows that escaping survives the round trip.
  for (const std::string &renderer : {llvmpipe, std::string{}, std::string{"SVGA3D; \"quoted\""}}) {
    const std::string record = renderer_record(key, renderer);
    EXPECT_EQ(recorded_renderer(record, key), renderer);
    EXPECT_EQ(recorded_renderer(record, key + "changed"), std::nullopt);
  }
  // Text that does not parse, a wrong root type, a key that is not a string and a missing field
  // all read as no record.
  for (const char *bad : {"", "not json", "[]", "{\"key\": 1, \"renderer\": \"x\"}",
                          "{\"renderer\": \"x\"}", "{\"key\": \"k\"}"}) {
    EXPECT_EQ(recorded_renderer(bad, "k"), std::nullopt) << bad;
  }
  // A renderer string that is not UTF-8 is still written (its odd bytes replaced).
  const std::string odd = "GPU \xff";
  EXPECT_TRUE(recorded_renderer(renderer_record(key, odd), key).has_value());
}

TEST(RendererCache, ProbesOncePerMachineAndAgainWhenItChanges) {
  TempDir dir;
  const fs::path file = dir.path() / "io.github.inkvoyage" / "gl-renderer.json";
  CountingProbe probe{llvmpipe};

  const RememberedRenderer first = remembered_renderer(file, key, probe.probe());
  EXPECT_EQ(first.renderer, llvmpipe);
  EXPECT_FALSE(first.remembered);
  EXPECT_EQ(recorded_renderer(read_bytes(file), key), llvmpipe) << "the folder is made";

  for (int start = 0; start < 3; ++start) {
    const RememberedRenderer later = remembered_renderer(file, key, probe.probe());
    EXPECT_EQ(later.renderer, llvmpipe);
    EXPECT_TRUE(later.remembered);
  }
  EXPECT_EQ(probe.asked, 1);

  // The machine changed (say, 3D turned on for the VM): asked again, and the new answer kept.
  probe.answer = "virgl (Intel(R) UHD Graphics 620 (KBL GT2))";
  const std::string other = key + "features=1100\n";
  // The file still holds the record for the old key, so this call misses and probes, and the next
  // finds the new record: two runs in total.
  EXPECT_EQ(remembered_renderer(file, other, probe.probe()).renderer, probe.answer);
  EXPECT_EQ(remembered_renderer(file, other, probe.probe()).renderer, probe.answer);
  EXPECT_EQ(probe.asked, 2);
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator{}), 1)
      << "no temporary file is left";
}

TEST(RendererCache, RemembersThatGlMadeNoContext) {
  TempDir dir;
  const fs::path file = dir.path() / "gl-renderer.json";
  CountingProbe probe{std::string{}};
  EXPECT_EQ(remembered_renderer(file, key, probe.probe()).renderer, std::string{});
  EXPECT_EQ(remembered_renderer(file, key, probe.probe()).renderer, std::string{});
  // The empty answer is kept like a name, so the second call does not probe.
  EXPECT_EQ(probe.asked, 1);
}

TEST(RendererCache, KeepsNothingWhenTheProbeCouldNotAsk) {
  TempDir dir;
  const fs::path file = dir.path() / "gl-renderer.json";
  CountingProbe probe{std::nullopt};
  EXPECT_EQ(remembered_renderer(file, key, probe.probe()).renderer, std::nullopt);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(remembered_renderer(file, key, probe.probe()).renderer, std::nullopt);
  EXPECT_EQ(probe.asked, 2);
}

TEST(RendererCache, AsksAgainOverABadFileAndStillAnswersWhereNothingCanBeWritten) {
  TempDir dir;
  const fs::path file = dir.path() / "gl-renderer.json";
  write_bytes(file, "{\"key\": \"");
  CountingProbe probe{llvmpipe};
  EXPECT_EQ(remembered_renderer(file, key, probe.probe()).renderer, llvmpipe);
  EXPECT_EQ(recorded_renderer(read_bytes(file), key), llvmpipe) << "the bad file is replaced";

  // The cache folder's place is taken by a file: every start probes, none fails.
  const fs::path blocked = dir.path() / "blocked";
  write_bytes(blocked, "not a folder");
  EXPECT_EQ(remembered_renderer(blocked / "gl-renderer.json", key, probe.probe()).renderer,
            llvmpipe);
  EXPECT_EQ(remembered_renderer(blocked / "gl-renderer.json", key, probe.probe()).renderer,
            llvmpipe);
  // One run replaced the bad file, and one came from each blocked call, which had nowhere to store
  // its answer.
  EXPECT_EQ(probe.asked, 3);
  // No cache folder at all (no home to put it in): the same, and nothing written anywhere.
  const fs::path here = fs::current_path();
  // With the temporary folder as working directory, a stray relative write would land where the
  // count below sees it; only gl-renderer.json and blocked may be there.
  fs::current_path(dir.path());
  EXPECT_EQ(remembered_renderer(fs::path{}, key, probe.probe()).renderer, llvmpipe);
  fs::current_path(here);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 2);
}

} // namespace
} // namespace inkvoyage::platform
