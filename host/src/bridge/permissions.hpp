#pragma once
// The operations the interface may call beyond the document commands. Fixed at build time.

#include <set>
#include <string>
#include <string_view>

namespace inkvoyage::bridge {

class PermissionSet {
public:
  PermissionSet() = default;
  explicit PermissionSet(std::set<std::string, std::less<>> operations)
      : operations_(std::move(operations)) {}

  [[nodiscard]] bool allows(std::string_view operation) const {
    return operations_.find(operation) != operations_.end();
  }

private:
  std::set<std::string, std::less<>> operations_;
};

/** The set bound to the main window: window, web view, HTTP client and opener operations. */
PermissionSet app_permission_set(bool test_build);

/** The command a benchmark run's page calls at each moment of the start it reports. */
inline constexpr std::string_view bench_first_frame_command = "bench_first_frame";

} // namespace inkvoyage::bridge
