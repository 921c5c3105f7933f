#pragma once
// Runs the HTTP client's transfers: one worker thread drives a curl multi handle; the main thread
// starts, reads and cancels through the methods below, and every reply that completes on the
// worker is posted back to the main thread. Redirects are followed here, not by curl: each
// target is checked against the request scope before the request for it is made.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bridge/command.hpp"
#include "http/cookie_jar.hpp"
#include "http/curl_handles.hpp"
#include "http/fetch_request.hpp"
#include "http/held_bodies.hpp"
#include "http/http_facility.hpp"
#include "http/proxy_step.hpp"
#include "http/request_scope.hpp"

namespace inkvoyage::http {

struct EngineOptions {
  std::string origin;
  std::string ca_file;
  HttpTuning tuning;
  ProxyLookup proxy_lookup;
};

struct Transfer;

class TransferEngine {
public:
  static Result<std::unique_ptr<TransferEngine>> start(EngineOptions options, RequestScope scope,
                                                       CookieJar &jar, MainThreadPoster post);
  ~TransferEngine();
  TransferEngine(const TransferEngine &) = delete;
  TransferEngine &operator=(const TransferEngine &) = delete;

  // Main thread only. Each reply is called exactly once, here or later through the poster.
  Result<std::uint64_t> prepare(RequestSpec spec);
  void send(std::uint64_t request_id, Reply reply);
  void read_body(std::uint64_t body_id, Reply reply);
  Result<Unit> cancel(std::uint64_t request_id);
  Result<Unit> cancel_body(std::uint64_t body_id);

private:
  enum class Op { start, resume, remove };

  TransferEngine(EngineOptions options, RequestScope scope, CookieJar &jar, MainThreadPoster post);
  void run();
  void queue(Op op, std::shared_ptr<Transfer> transfer);
  void apply(Op op, const std::shared_ptr<Transfer> &transfer);
  void proxy_found(const std::shared_ptr<Transfer> &transfer, const Result<bool> &proxied);
  void finish(const std::shared_ptr<Transfer> &transfer, CURLcode code);
  bool follow_redirect(const std::shared_ptr<Transfer> &transfer);
  void stop_all();
  void fail_active(CURLMcode code); // the multi handle itself failed
  void release_unread_bodies();     // with the mutex held

  // curl's callbacks, on the worker.
  static size_t header_callback(char *data, size_t size, size_t count, void *user);
  static size_t write_callback(char *data, size_t size, size_t count, void *user);
  static int prereq_callback(void *user, char *primary_ip, char *local_ip, int primary_port,
                             int local_port);
  static int progress_callback(void *user, curl_off_t download_total, curl_off_t downloaded,
                               curl_off_t upload_total, curl_off_t uploaded);
  size_t on_header(Transfer &transfer, std::string_view line);
  size_t on_body(Transfer &transfer, const char *data, size_t size);
  int on_prereq(Transfer &transfer, int primary_port);
  int on_progress(Transfer &transfer);
  void headers_complete(Transfer &transfer);

  EngineOptions options_;
  RequestScope scope_;
  CookieJar &jar_;
  MainThreadPoster post_;

  std::mutex mutex_;
  bool stopping_ = false;
  std::uint64_t next_id_ = 1;
  std::unordered_map<std::uint64_t, std::shared_ptr<Transfer>> requests_;
  HeldBodies<Transfer> bodies_;
  std::vector<std::pair<Op, std::shared_ptr<Transfer>>> ops_;

  // Its answers queue transfers, so it goes before the rest.
  std::unique_ptr<ProxyStep> proxy_step_;

  // Worker only.
  CurlMulti multi_;
  std::unordered_map<CURL *, std::shared_ptr<Transfer>> active_;
  std::thread worker_;
};

} // namespace inkvoyage::http
