#pragma once

namespace inkvoyage {

/** Starts the application and runs its event loop; ends the process when the loop ends. */
[[noreturn]] void run();

} // namespace inkvoyage
