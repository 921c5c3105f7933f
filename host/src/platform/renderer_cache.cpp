/*
 * Looks for a usable record in the file first and runs the probe only when reading or matching the
 * key fails. A fresh answer is written back on a best-effort basis: write errors are dropped and
 * the caller still gets the renderer.
 */
#include "platform/renderer_cache.hpp"

#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include <unistd.h>

#include "platform/renderer_record.hpp"

namespace inkvoyage::platform {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> read_text(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Written beside and renamed over, so a reader never meets half a record.
void write_text(const fs::path &file, const std::string &text) {
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  // The process id keeps two instances starting together from writing the same temporary file.
  const fs::path temporary = file.string() + "." + std::to_string(getpid()) + ".tmp";
  {
    // The inner scope closes the stream before the rename.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!(out << text) || !out.flush()) {
      out.close();
      fs::remove(temporary, error);
      return;
    }
  }
  fs::rename(temporary, file, error);
  if (error) {
    fs::remove(temporary, error);
  }
}

} // namespace

RememberedRenderer remembered_renderer(const fs::path &file, const std::string &key,
                                       const RendererProbe &probe) {
  if (const std::optional<std::string> text = read_text(file)) {
    if (std::optional<std::string> renderer = recorded_renderer(*text, key)) {
      return {std::move(renderer), true};
    }
  }
  std::optional<std::string> renderer = probe();
  // A probe that could not ask is not recorded, so the next start asks again; an empty renderer is
  // an answer and is kept.
  if (renderer && !file.empty()) {
    write_text(file, renderer_record(key, *renderer));
  }
  return {std::move(renderer), false};
}

} // namespace inkvoyage::platform
