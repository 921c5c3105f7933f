#include "platform/web_memory.hpp"

#include <algorithm>

#include <unistd.h>

namespace inkvoyage::platform {

namespace {

constexpr std::uint64_t mib = std::uint64_t{1024} * 1024;
constexpr std::uint64_t gib = 1024 * mib;

// A quarter of the machine, never more than 4 GiB: reading a 200-page issue of full-size scans
// keeps the web process near 300 MiB and its largest decode briefly near 1 GiB, so the ceiling
// leaves that room four times over. Machines of 6 GiB or less get at least 1.5 GiB (or half of
// their memory, whichever is less) rather than a quarter that a single large scan would pass.
std::uint64_t limit_for(std::uint64_t physical_bytes) {
  const std::uint64_t quarter = physical_bytes / 4;
  const std::uint64_t floor = std::min(physical_bytes / 2, gib + gib / 2);
  return std::min(std::max(quarter, floor), 4 * gib) / mib;
}

} // namespace

WebMemoryLimits web_memory_limits_of(std::uint64_t limit_mib) {
  // The engine's own fractions for freeing memory (a third and a half of the limit); the process
  // ends at the limit, where the engine's default would let it grow until the system steps in.
  // Read every five seconds rather than the engine's thirty, so a fast climb is seen in time.
  return {std::max<std::uint64_t>(limit_mib, 1), 0.33, 0.5, 1.0, 5.0};
}

WebMemoryLimits web_memory_limits(std::uint64_t physical_bytes) {
  return web_memory_limits_of(limit_for(physical_bytes));
}

std::optional<std::uint64_t> physical_memory_bytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page_size <= 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
}

} // namespace inkvoyage::platform
