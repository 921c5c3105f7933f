// What deciding the drawing mode costs a start, side by side in one run: the cheap facts every
// start gathers, the GL renderer probe a first start pays where those leave it open (the helper
// inkvoyage-gl-probe making a context on Mesa's software device, the device GL has here), and
// reading the remembered renderer back, which is what every later start pays. Rounds are
// interleaved; the medians and the ratio probe / remembered are printed.
//
//   build/bench/bench/drawing-probe/inkvoyage_drawing_probe_bench [rounds]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/drawing_mode.hpp"
#include "platform/gtk/drawing_probe.hpp"
#include "platform/gtk/gl_renderer_probe.hpp"
#include "platform/renderer_cache.hpp"

namespace {

using inkvoyage::platform::remembered_renderer;
namespace gtk = inkvoyage::platform::gtk;
namespace fs = std::filesystem;

template <typename Work> double time_ms(Work &&work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

} // namespace

int main(int argc, char **argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const fs::path helper = INKVOYAGE_BENCH_GL_PROBE;
  char pattern[] = "/tmp/inkvoyage-drawing-probe-XXXXXX";
  const fs::path folder = mkdtemp(pattern);
  const fs::path file = folder / "gl-renderer.json";
  const std::string key = "the key of this machine";
  std::string renderer;
  // The record the first start leaves.
  (void)remembered_renderer(file, key, [&] { return gtk::probe_gl_renderer(helper, "software"); });

  std::vector<double> facts;
  std::vector<double> probe;
  std::vector<double> remembered;
  for (int round = 0; round < rounds; ++round) {
    facts.push_back(time_ms([] { (void)gtk::probe_drawing_facts(false, fs::path{}); }));
    probe.push_back(
        time_ms([&] { renderer = gtk::probe_gl_renderer(helper, "software").value_or("?"); }));
    remembered.push_back(time_ms([&] {
      (void)remembered_renderer(file, key, [] { return std::optional<std::string>{}; });
    }));
  }
  fs::remove_all(folder);

  std::printf("renderer of the software device: %s\n", renderer.c_str());
  std::printf("| median of %d rounds | ms |\n|---|---|\n", rounds);
  std::printf("| cheap facts (every start; this machine's render nodes and variables) | %.3f |\n",
              median(facts));
  std::printf(
      "| renderer probe by the helper (a first start where the facts leave it open) | %.1f |\n",
      median(probe));
  std::printf("| remembered renderer read back (every later start) | %.3f |\n", median(remembered));
  std::printf("| probe / remembered | %.0f |\n", median(probe) / median(remembered));
  return 0;
}
