#pragma once
// How much memory the web process may use before the engine frees its caches, frees all it can,
// and finally ends it (the window then loads its page again). Sized from the machine, so a small
// laptop keeps room for the rest of the desktop and a large one does not end a long reading early.

#include <cstdint>
#include <optional>

namespace inkvoyage::platform {

struct WebMemoryLimits {
  // The limit itself; the fractions below are of it.
  std::uint64_t limit_mib = 0;
  // Non-critical memory (caches of decoded images, the page cache) is released past this.
  double conservative = 0;
  // Everything the engine can release goes past this.
  double strict = 0;
  // The process is ended past this.
  double kill = 0;
  // How often the engine reads the process's memory.
  double poll_seconds = 0;
};

/** The limits for a machine with `physical_bytes` of memory. */
WebMemoryLimits web_memory_limits(std::uint64_t physical_bytes);

/** The limits with the limit itself set to `limit_mib` (a test run's choice), the rest as usual. */
WebMemoryLimits web_memory_limits_of(std::uint64_t limit_mib);

/** This machine's physical memory, when the system says. */
std::optional<std::uint64_t> physical_memory_bytes();

} // namespace inkvoyage::platform
