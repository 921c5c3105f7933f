#pragma once
// Everything fixed at build time that the running application is made of.

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "assets/embedded_files.hpp"
#include "bridge/permissions.hpp"
#include "platform/platform.hpp"
#include "result.hpp"

namespace inkvoyage::app {

struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string origin;
  // Origins whose pages may use the bridge.
  std::vector<std::string> trusted_origins;
  platform::WindowConfig main_window;
  bridge::PermissionSet permissions;
  std::span<const assets::EmbeddedFile> files;
};

struct ContextInputs {
  bool dev_server = false;
  bool test_build = false;
  std::span<const assets::EmbeddedFile> files;
  platform::Icon icon;
};

/** Fails when the embedded files cannot serve the interface document or the icon is missing. */
Result<AppContext> create_context(const ContextInputs &inputs);

/**
 * Runs `task` on a new thread with a stack of `stack_size` bytes and waits for it. Fails with
 * "unable to create thread with 8MiB stack: <reason>" style text when the thread cannot start.
 */
Result<Unit> run_on_thread_with_stack(std::size_t stack_size, const std::function<void()> &task);

inline constexpr std::size_t context_stack_size = std::size_t{8} * 1024 * 1024;

} // namespace inkvoyage::app
