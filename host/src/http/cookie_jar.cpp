/*
 * Holds the cookies in a curl share handle that transfers join through attach, and copies them to
 * and from a file. open installs the lock callbacks, shares the cookie data and loads the file
 * through a keeper handle. The keeper stays for the jar's lifetime, because save reads the shared
 * cookies back through it. save builds the whole text in memory, writes it to a temporary file and
 * renames that over the old one.
 */
#include "http/cookie_jar.hpp"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace inkvoyage::http {
namespace {

// Loops because write may take fewer bytes than it was given; a call interrupted by a signal is
// repeated from the same position.
Result<Unit> write_all(int fd, const std::string &text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return Error{std::strerror(errno)};
    }
    done += static_cast<size_t>(n);
  }
  return Unit{};
}

} // namespace

void CookieJar::lock(CURL *, curl_lock_data data, curl_lock_access, void *self) {
  // Curl hands back the jar's address set as CURLSHOPT_USERDATA, so the jar must stay at one
  // address while the share exists. Each kind of shared data has its own mutex.
  static_cast<CookieJar *>(self)->locks_.at(data).lock();
}

void CookieJar::unlock(CURL *, curl_lock_data data, void *self) {
  static_cast<CookieJar *>(self)->locks_.at(data).unlock();
}

CookieJar::~CookieJar() {
  // The keeper uses the share, so it goes first.
  keeper_.reset();
  // Curl refuses to free a share that a handle still uses, so attached transfers must have ended
  // by now as well.
  share_.reset();
}

Result<std::unique_ptr<CookieJar>> CookieJar::open(std::filesystem::path file) {
  std::unique_ptr<CookieJar> jar(new CookieJar(std::move(file)));
  jar->share_.reset(curl_share_init());
  jar->keeper_.reset(curl_easy_init());
  if (!jar->share_ || !jar->keeper_) {
    return Error{"cannot create the cookie jar"};
  }
  CURLSH *share = jar->share_.get();
  if (curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &CookieJar::lock) != CURLSHE_OK ||
      curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &CookieJar::unlock) != CURLSHE_OK ||
      curl_share_setopt(share, CURLSHOPT_USERDATA, jar.get()) != CURLSHE_OK ||
      curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) != CURLSHE_OK) {
    return Error{"cannot create the cookie jar"};
  }
  const std::string path = jar->file_.string();
  CURL *keeper = jar->keeper_.get();
  // RELOAD reads the file at once; COOKIEFILE alone would wait for a transfer to start, and the
  // keeper makes none.
  if (curl_easy_setopt(keeper, CURLOPT_SHARE, share) != CURLE_OK ||
      curl_easy_setopt(keeper, CURLOPT_COOKIEFILE, path.c_str()) != CURLE_OK ||
      curl_easy_setopt(keeper, CURLOPT_COOKIELIST, "RELOAD") != CURLE_OK) {
    return Error{"cannot load the cookie jar " + path};
  }
  return jar;
}

bool CookieJar::attach(CURL *easy) const {
  // The empty name turns the cookie engine on without reading a file.
  return curl_easy_setopt(easy, CURLOPT_SHARE, share_.get()) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "") == CURLE_OK;
}

Result<Unit> CookieJar::save() {
  if (file_.empty()) {
    return Error{"no cookie file is configured"};
  }
  std::lock_guard guard(io_lock_);
  curl_slist *raw = nullptr;
  if (curl_easy_getinfo(keeper_.get(), CURLINFO_COOKIELIST, &raw) != CURLE_OK) {
    return Error{"cannot read the cookies"};
  }
  CurlSlist cookies(raw);
  // With no cookies the list is null and the file is still replaced, holding just this line.
  std::string text = "# Netscape HTTP Cookie File\n";
  for (curl_slist *line = cookies.get(); line != nullptr; line = line->next) {
    text += line->data;
    text += '\n';
  }

  std::error_code ec;
  if (file_.has_parent_path()) {
    std::filesystem::create_directories(file_.parent_path(), ec);
    if (ec) {
      return Error{"cannot create " + file_.parent_path().string() + ": " + ec.message()};
    }
  }
  // Placed beside the target, so that the rename stays on one file system and can replace the old
  // file in one step.
  std::string temp = file_.string() + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    return Error{"cannot write " + file_.string() + ": " + std::strerror(errno)};
  }
  auto written = write_all(fd, text);
  bool ok = written.ok() && ::fchmod(fd, 0600) == 0 && ::fsync(fd) == 0;
  // The close stands on the left so that it runs even after an earlier step failed.
  ok = (::close(fd) == 0) && ok;
  if (!ok || ::rename(temp.c_str(), file_.c_str()) != 0) {
    const std::string reason = written.ok() ? std::strerror(errno) : written.error();
    ::unlink(temp.c_str());
    return Error{"cannot write " + file_.string() + ": " + reason};
  }
  return Unit{};
}

} // namespace inkvoyage::http
