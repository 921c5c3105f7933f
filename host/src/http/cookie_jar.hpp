#pragma once
// The one cookie jar every request shares: a curl share handle holding the cookies, loaded from
// a Netscape-format file at start and written back whole (atomically, owner-only) on demand.

#include <array>
#include <filesystem>
#include <memory>
#include <mutex>

#include "http/curl_handles.hpp"
#include "result.hpp"

namespace inkvoyage::http {

class CookieJar {
public:
  // Loads `file` when it exists; a missing or unreadable file leaves the jar empty.
  static Result<std::unique_ptr<CookieJar>> open(std::filesystem::path file);

  // Connects a transfer to the jar (share + cookie engine on).
  [[nodiscard]] bool attach(CURL *easy) const;

  // Writes every cookie to the file, creating its folder when missing. Safe from any thread.
  Result<Unit> save();

  CookieJar(const CookieJar &) = delete;
  CookieJar &operator=(const CookieJar &) = delete;
  ~CookieJar();

private:
  explicit CookieJar(std::filesystem::path file) : file_(std::move(file)) {}
  static void lock(CURL *, curl_lock_data data, curl_lock_access, void *self);
  static void unlock(CURL *, curl_lock_data data, void *self);

  std::filesystem::path file_;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks_;
  CurlShare share_;
  std::mutex io_lock_; // guards keeper_ and the file
  CurlEasy keeper_;    // reads the shared cookies for saving
};

} // namespace inkvoyage::http
