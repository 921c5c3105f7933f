/*
 * Runs HTTP transfers on one worker thread that drives curl's multi handle, while the main thread
 * prepares, sends, reads and cancels them by id. A request waits in requests_ until its final
 * headers arrive, then moves to bodies_ under a new body id, from which read_body() takes pieces.
 * The main thread does not touch a handle once it is attached: it changes flags under mutex_ and
 * queues an Op, which the worker applies on its next pass. The worker hands its replies back
 * through post_, outside the lock.
 */
#include "http/transfer_engine.hpp"

#include <chrono>
#include <optional>

#include "http/bridge_answers.hpp"
#include "http/forbidden_headers.hpp"
#include "http/redirect_policy.hpp"
#include "http/request_options.hpp"
#include "http/transfer.hpp"
#include "http/transfer_failures.hpp"

namespace inkvoyage::http {

namespace {

constexpr const char *stopped_text = "the HTTP client has stopped";

} // namespace

// ---- set-up and the worker loop ----

TransferEngine::TransferEngine(EngineOptions options, RequestScope scope, CookieJar &jar,
                               MainThreadPoster post)
    : options_(std::move(options)), scope_(std::move(scope)), jar_(jar), post_(std::move(post)),
      bodies_(HeldBodyLimits{options_.tuning.max_open_bodies, options_.tuning.idle_body_grace,
                             options_.tuning.unread_body_limit}) {}

Result<std::unique_ptr<TransferEngine>> TransferEngine::start(EngineOptions options,
                                                              RequestScope scope, CookieJar &jar,
                                                              MainThreadPoster post) {
  std::unique_ptr<TransferEngine> engine(
      new TransferEngine(std::move(options), std::move(scope), jar, std::move(post)));
  engine->multi_.reset(curl_multi_init());
  if (!engine->multi_) {
    return Error{"cannot create the HTTP client"};
  }
  engine->proxy_step_ = std::make_unique<ProxyStep>(engine->options_.proxy_lookup,
                                                    engine->options_.tuning.proxy_lifetime);
  // Started last, because run() uses multi_ at once. The raw pointer stays good because the
  // destructor joins the thread before any member goes away.
  engine->worker_ = std::thread([raw = engine.get()] { raw->run(); });
  return engine;
}

TransferEngine::~TransferEngine() {
  proxy_step_.reset(); // no answer queues a transfer from now on
  {
    std::lock_guard guard(mutex_);
    stopping_ = true;
  }
  // Should the wakeup fail, the worker's poll still ends within its one-second limit.
  (void)curl_multi_wakeup(multi_.get());
  // There is no thread to join when start() gave up because curl_multi_init() failed.
  if (worker_.joinable()) {
    worker_.join();
  }
}

// The caller must hold mutex_, which guards ops_. The shared pointer in the entry keeps the
// transfer alive until the worker has applied it, even when its id has already left requests_ or
// bodies_.
void TransferEngine::queue(Op op, std::shared_ptr<Transfer> transfer) {
  ops_.emplace_back(op, std::move(transfer));
  // Should the wakeup fail, the worker's poll still ends within its one-second limit.
  (void)curl_multi_wakeup(multi_.get());
}

void TransferEngine::run() {
  std::vector<std::pair<Op, std::shared_ptr<Transfer>>> ops;
  for (;;) {
    {
      std::lock_guard guard(mutex_);
      if (stopping_) {
        break;
      }
      // The local vector was cleared at the end of the last pass, so ops_ is left empty. Removals
      // queued by the release below land in it and wait for the next pass; their wakeup makes this
      // pass's poll return at once.
      ops.swap(ops_);
      release_unread_bodies();
    }
    // Applied without the lock: resuming a transfer may deliver data into on_body at once.
    for (auto &[op, transfer] : ops) {
      apply(op, transfer);
    }
    ops.clear();

    int running = 0;
    if (const CURLMcode performed = curl_multi_perform(multi_.get(), &running);
        performed != CURLM_OK) {
      fail_active(performed);
    }
    int left = 0;
    while (CURLMsg *message = curl_multi_info_read(multi_.get(), &left)) {
      if (message->msg != CURLMSG_DONE) {
        continue;
      }
      auto found = active_.find(message->easy_handle);
      if (found == active_.end()) {
        continue;
      }
      // Copied so that the transfer outlives its entry in active_, erased below.
      auto transfer = found->second;
      // Read before the handle is removed, since curl's message does not survive
      // curl_multi_remove_handle().
      const CURLcode code = message->data.result;
      // A finished transfer is always attached, so removing it cannot fail.
      (void)curl_multi_remove_handle(multi_.get(), transfer->easy.get());
      active_.erase(found);
      // Called with the handle already detached, because following a redirect attaches the same
      // handle again for the next hop.
      finish(transfer, code);
    }
    if (const CURLMcode polled = curl_multi_poll(multi_.get(), nullptr, 0, 1000, nullptr);
        polled != CURLM_OK) {
      fail_active(polled);
      // Nothing is left to wait for; this keeps a handle that keeps failing from spinning.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  stop_all();
}

void TransferEngine::fail_active(CURLMcode code) {
  const std::string text = std::string("the HTTP client failed: ") + curl_multi_strerror(code);
  // Moved out first so that finish() never runs against a map that is being walked.
  auto failing = std::move(active_);
  active_.clear();
  for (auto &[easy, transfer] : failing) {
    (void)curl_multi_remove_handle(multi_.get(), easy);
    // finish() prefers this text to anything derived from the code. The code itself only has to
    // differ from CURLE_OK, so that a held redirect is not followed on a broken multi handle.
    transfer->stopped_by = text;
    finish(transfer, CURLE_ABORTED_BY_CALLBACK);
  }
}

void TransferEngine::apply(Op op, const std::shared_ptr<Transfer> &transfer) {
  CURL *easy = transfer->easy.get();
  switch (op) {
  case Op::start: {
    bool cancelled = false;
    bool proxy_failed = false;
    {
      // The flags are copied and the lock released before acting on them, because finish() takes
      // the mutex itself. A cancelled transfer needs nothing more here: cancel() has already
      // answered its caller.
      std::lock_guard guard(mutex_);
      cancelled = transfer->cancelled;
      proxy_failed = transfer->proxy_failed;
    }
    if (!cancelled && proxy_failed) {
      finish(transfer, CURLE_COULDNT_RESOLVE_PROXY);
    } else if (!cancelled && curl_multi_add_handle(multi_.get(), easy) == CURLM_OK) {
      active_.emplace(easy, transfer);
    } else if (!cancelled) {
      finish(transfer, CURLE_OUT_OF_MEMORY);
    }
    break;
  }
  case Op::resume:
    // The transfer may have finished or been removed between the queuing of this op and now.
    if (active_.contains(easy)) {
      // Cleared before curl_easy_pause(), which can deliver data at once and let on_body() pause
      // the transfer again; clearing it afterwards would wipe out that new pause.
      transfer->held_back = false;
      if (transfer->watch) {
        transfer->watch->restart(std::chrono::steady_clock::now());
      }
      curl_easy_pause(easy, CURLPAUSE_CONT);
    }
    break;
  case Op::remove:
    // Nothing is erased when the transfer was cancelled before its start was applied, or had
    // already finished; the handle is then not attached and must be left alone.
    if (active_.erase(easy) > 0) {
      (void)curl_multi_remove_handle(multi_.get(), easy); // attached, so it cannot fail
    }
    break;
  }
}

void TransferEngine::stop_all() {
  for (auto &[easy, transfer] : active_) {
    (void)curl_multi_remove_handle(multi_.get(), easy); // attached, so it cannot fail
  }
  active_.clear();
  std::vector<Reply> orphans;
  {
    std::lock_guard guard(mutex_);
    // headers_complete() moves a transfer from requests_ to bodies_ under the lock, so it is in
    // one of them and no reply is collected twice.
    std::vector<std::shared_ptr<Transfer>> open = bodies_.take_all();
    for (auto &[id, transfer] : requests_) {
      open.push_back(transfer);
    }
    requests_.clear();
    for (auto &transfer : open) {
      if (transfer->send_reply) {
        orphans.push_back(std::move(*transfer->send_reply));
      }
      for (auto &read : transfer->reads) {
        orphans.push_back(std::move(read));
      }
    }
    ops_.clear();
  }
  // Posted after the lock is released, so a reply that calls back into the engine cannot block on
  // the mutex.
  for (auto &reply : orphans) {
    post_([reply = std::move(reply)] { reply(Error{stopped_text}); });
  }
}

// ---- main-thread operations ----

Result<std::uint64_t> TransferEngine::prepare(RequestSpec spec) {
  // Builds the whole transfer before it is registered, so no other thread can see it yet and the
  // lock is needed only for the id. Nothing reaches the network until send(), and an error on the
  // way simply drops the transfer.
  auto transfer = std::make_shared<Transfer>();
  transfer->engine = this;
  transfer->url = std::move(spec.url);
  transfer->method = std::move(spec.method);
  transfer->headers = std::move(spec.headers);
  transfer->connect_limit = std::chrono::milliseconds(spec.connect_timeout_ms);
  transfer->checked_url = std::move(spec.checked_url);
  transfer->easy.reset(curl_easy_init());
  CURL *easy = transfer->easy.get();
  if (easy == nullptr) {
    return Error{"cannot create a request"};
  }

  bool ok = set_request(easy, transfer->method, transfer->headers, options_.origin,
                        options_.tuning.max_body_size, transfer->header_list);
  // A failure sticks: once ok is false the remaining options are skipped, and the single check
  // below covers them all.
  const auto set = [&](CURLoption option, auto value) {
    ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK;
  };
  set(CURLOPT_CURLU, transfer->checked_url.get());
  set(CURLOPT_PROTOCOLS_STR, "https");
  // curl would pick a redirect's target itself, from headers the scope never saw.
  set(CURLOPT_FOLLOWLOCATION, 0L);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_HTTP_CONTENT_DECODING, 0L);
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  set(CURLOPT_ERRORBUFFER, transfer->error.data());
  set(CURLOPT_HEADERFUNCTION, &header_callback);
  set(CURLOPT_HEADERDATA, transfer.get());
  set(CURLOPT_WRITEFUNCTION, &write_callback);
  set(CURLOPT_WRITEDATA, transfer.get());
  set(CURLOPT_PREREQFUNCTION, &prereq_callback);
  set(CURLOPT_PREREQDATA, transfer.get());
  set(CURLOPT_XFERINFOFUNCTION, &progress_callback);
  set(CURLOPT_XFERINFODATA, transfer.get());
  set(CURLOPT_NOPROGRESS, 0L);
  if (!options_.ca_file.empty()) {
    set(CURLOPT_CAINFO, options_.ca_file.c_str());
  }
  ok = ok && jar_.attach(easy);
  if (!ok) {
    return Error{"cannot set up the request for " + transfer->url};
  }

  transfer->origin = origin_of(transfer->checked_url.get());

  std::lock_guard guard(mutex_);
  // Requests and bodies draw on the same counter, so their ids never coincide: if request 7 gets
  // its headers before anything else takes an id, its body is 8.
  transfer->request_id = next_id_++;
  requests_.emplace(transfer->request_id, transfer);
  return transfer->request_id;
}

void TransferEngine::send(std::uint64_t request_id, Reply reply) {
  std::unique_lock guard(mutex_);
  auto found = requests_.find(request_id);
  if (found == requests_.end()) {
    guard.unlock();
    reply(Error{"http_send: no request with id " + std::to_string(request_id)});
    return;
  }
  auto &transfer = found->second;
  // Sending twice would overwrite the first caller's reply and queue a handle that is already in
  // use.
  if (transfer->started) {
    guard.unlock();
    reply(Error{"http_send: request " + std::to_string(request_id) + " was already sent"});
    return;
  }
  transfer->started = true;
  transfer->send_reply = std::move(reply);
  // transfer refers to an entry of requests_, which the worker may erase once the lock is gone, so
  // the rest works on a copy.
  std::shared_ptr<Transfer> starting = transfer;
  guard.unlock();
  // Called without the lock, because the answer may come on this very thread and proxy_found()
  // takes the mutex.
  proxy_step_->prepare(
      starting->easy.get(), starting->origin, starting->connect_limit,
      [this, starting](const Result<bool> &proxied) { proxy_found(starting, proxied); });
}

// On the calling thread or one of the proxy step's, before the transfer is handed to curl.
void TransferEngine::proxy_found(const std::shared_ptr<Transfer> &transfer,
                                 const Result<bool> &proxied) {
  std::lock_guard guard(mutex_);
  // A cancelled transfer has had its reply, and a stopping worker will take no more ops;
  // stop_all() answers whatever is left waiting.
  if (transfer->cancelled || stopping_) {
    return;
  }
  transfer->proxied = proxied.ok() && *proxied;
  // A failed lookup is still queued as a start, so that the worker reports it through finish()
  // like any other failure.
  transfer->proxy_failed = !proxied.ok();
  queue(Op::start, transfer);
}

void TransferEngine::read_body(std::uint64_t body_id, Reply reply) {
  std::unique_lock guard(mutex_);
  auto transfer = bodies_.touch(body_id, std::chrono::steady_clock::now());
  if (!transfer) {
    const bool released = bodies_.was_released(body_id);
    guard.unlock();
    reply(Error{released ? "http_read_body: body " + std::to_string(body_id) +
                               " was released after going unread for too long"
                         : "http_read_body: no open body with id " + std::to_string(body_id)});
    return;
  }
  // Buffered bytes go out before the end or a failure is told, so a transfer that broke off after
  // 300 bytes yields those 300 bytes first and its error on the next read.
  if (!transfer->buffer.empty()) {
    std::string piece;
    piece.swap(transfer->buffer);
    // The buffer has just been emptied, so there is room again. Without the resume op curl would
    // stay paused and the next read would wait for good.
    if (transfer->paused) {
      transfer->paused = false;
      queue(Op::resume, transfer);
    }
    guard.unlock();
    reply(nlohmann::json(body_piece_text(piece)));
    return;
  }
  if (transfer->done) {
    bodies_.take(body_id);
    guard.unlock();
    if (transfer->failure) {
      reply(Error{*transfer->failure});
    } else {
      reply(nlohmann::json(body_end_text()));
    }
    return;
  }
  // Reached only with an empty buffer and an unfinished transfer. on_body() answers the read with
  // the next piece, or finish() with the end or the failure.
  transfer->reads.push_back(std::move(reply));
}

Result<Unit> TransferEngine::cancel(std::uint64_t request_id) {
  std::unique_lock guard(mutex_);
  auto found = requests_.find(request_id);
  if (found == requests_.end()) {
    return Error{"http_cancel: no request with id " + std::to_string(request_id)};
  }
  auto transfer = found->second;
  // Works only until the headers are handed over; after that the request id is gone and
  // cancel_body() takes its place.
  requests_.erase(found);
  transfer->cancelled = true;
  // Taken under the lock, so the worker can no longer answer the same reply.
  std::optional<Reply> pending = std::move(transfer->send_reply);
  transfer->send_reply.reset();
  // A request that was never sent has not reached the worker, and leaving requests_ is enough to
  // drop it.
  if (transfer->started) {
    queue(Op::remove, transfer);
  }
  guard.unlock();
  if (pending) {
    (*pending)(Error{"request cancelled"});
  }
  return Unit{};
}

Result<Unit> TransferEngine::cancel_body(std::uint64_t body_id) {
  std::unique_lock guard(mutex_);
  auto transfer = bodies_.take(body_id);
  if (!transfer) {
    return Error{"http_cancel_body: no open body with id " + std::to_string(body_id)};
  }
  transfer->cancelled = true;
  auto reads = std::move(transfer->reads);
  transfer->reads.clear();
  // A finished transfer is already detached from curl, so there is nothing to remove.
  if (!transfer->done) {
    queue(Op::remove, transfer);
  }
  guard.unlock();
  for (auto &read : reads) {
    read(Error{"body read cancelled"});
  }
  return Unit{};
}

// ---- worker side: curl's callbacks and completion ----

size_t TransferEngine::header_callback(char *data, size_t size, size_t count, void *user) {
  // The pointer set in prepare() is a raw one; it holds because active_ keeps a shared pointer to
  // each transfer that curl is driving.
  auto *transfer = static_cast<Transfer *>(user);
  return transfer->engine->on_header(*transfer, std::string_view(data, size * count));
}

size_t TransferEngine::write_callback(char *data, size_t size, size_t count, void *user) {
  auto *transfer = static_cast<Transfer *>(user);
  return transfer->engine->on_body(*transfer, data, size * count);
}

int TransferEngine::prereq_callback(void *user, char * /*primary_ip*/, char * /*local_ip*/,
                                    int primary_port, int /*local_port*/) {
  auto *transfer = static_cast<Transfer *>(user);
  return transfer->engine->on_prereq(*transfer, primary_port);
}

int TransferEngine::progress_callback(void *user, curl_off_t /*download_total*/,
                                      curl_off_t /*downloaded*/, curl_off_t /*upload_total*/,
                                      curl_off_t /*uploaded*/) {
  auto *transfer = static_cast<Transfer *>(user);
  return transfer->engine->on_progress(*transfer);
}

// A second guard, run once connected and before the request is sent: whatever led curl here,
// the URL it is about to request and the port it reached must be the site's. Through a proxy the
// address reached is the proxy's, whatever the site: what must be the site's then is the
// tunnel's target, which curl takes from the host and port of that same URL.
int TransferEngine::on_prereq(Transfer &transfer, int primary_port) {
  char *url = nullptr;
  curl_easy_getinfo(transfer.easy.get(), CURLINFO_EFFECTIVE_URL, &url);
  const std::string target = url != nullptr ? url : "";
  bool proxied = false;
  {
    std::lock_guard guard(mutex_);
    proxied = transfer.proxied;
  }
  // With a site on port 443, a direct connection that reached port 8443 is refused, while one
  // through a proxy on port 3128 passes as long as the URL itself is in scope.
  if ((!proxied && primary_port != scope_.port()) || !scope_.allows(target)) {
    transfer.stopped_by = scope_refusal(target);
    return CURL_PREREQFUNC_ABORT;
  }
  transfer.connected = true;
  // Made on the first hop only and kept across redirects, so a chain of silent hops adds up
  // instead of starting the count again each time.
  if (!transfer.watch) {
    transfer.watch.emplace(options_.tuning.stall, std::chrono::steady_clock::now());
  }
  return CURL_PREREQFUNC_OK;
}

// curl calls it at least once a second while the transfer is attached, and after each piece.
int TransferEngine::on_progress(Transfer &transfer) {
  // While held back the transfer brings nothing because nobody reads, and those seconds must not
  // be blamed on the connection.
  if (transfer.watch && !transfer.held_back &&
      transfer.watch->stalled(std::chrono::steady_clock::now())) {
    transfer.stopped_by = stall_message(transfer.block.status_seen(), transfer.url);
    return 1; // ends the transfer
  }
  return 0;
}

size_t TransferEngine::on_header(Transfer &transfer, std::string_view raw) {
  // Each path here returns the full size, since curl takes any other count as an error and ends
  // the transfer.
  if (!transfer.block.line(raw)) {
    return raw.size();
  }
  // The blank line that ends a header block: every cookie of the block is in the jar now.
  if (transfer.block.take_cookie_mark()) {
    (void)jar_.save();
  }
  long status = 0;
  curl_easy_getinfo(transfer.easy.get(), CURLINFO_RESPONSE_CODE, &status);
  if (status < 200) {
    return raw.size(); // an interim response; the real one follows
  }
  if (is_followed_redirect(status)) {
    // curl settles which Location counts only once the response has ended; until then the
    // response is neither followed nor shown.
    transfer.held = true;
    return raw.size();
  }
  headers_complete(transfer);
  return raw.size();
}

void TransferEngine::headers_complete(Transfer &transfer) {
  // Several paths lead here: the header's blank line, the first body bytes, a redirect without a
  // target and the end of the transfer. Only the first one has an effect.
  if (transfer.announced) {
    return;
  }
  transfer.announced = true;
  long status = 0;
  char *final_url = nullptr;
  curl_easy_getinfo(transfer.easy.get(), CURLINFO_RESPONSE_CODE, &status);
  curl_easy_getinfo(transfer.easy.get(), CURLINFO_EFFECTIVE_URL, &final_url);

  std::unique_lock guard(mutex_);
  if (transfer.headers_sent) {
    return;
  }
  transfer.headers_sent = true;
  auto found = requests_.find(transfer.request_id);
  // cancel() has removed the request and answered it, so no body is opened for it.
  if (found == requests_.end() || transfer.cancelled || !transfer.send_reply) {
    return;
  }
  auto shared = found->second;
  requests_.erase(found);
  // The move from request to body happens under one lock, so the main thread finds the transfer
  // under one id or the other, never under neither.
  shared->body_id = next_id_++;
  bodies_.add(shared->body_id, shared, std::chrono::steady_clock::now());
  release_unread_bodies();

  nlohmann::json response =
      response_answer(status, final_url != nullptr ? std::string(final_url) : transfer.url,
                      transfer.block, shared->body_id);
  Reply reply = std::move(*transfer.send_reply);
  transfer.send_reply.reset();
  guard.unlock();
  post_([reply = std::move(reply), response = std::move(response)]() mutable {
    reply(std::move(response));
  });
}

void TransferEngine::release_unread_bodies() {
  // The caller must hold mutex_. A body with a read waiting counts as being read, however long the
  // server takes to send the next piece.
  const auto released = bodies_.release_unread(
      std::chrono::steady_clock::now(), [](const Transfer &body) { return !body.reads.empty(); });
  for (const auto &transfer : released) {
    transfer->cancelled = true;
    if (!transfer->done) {
      queue(Op::remove, transfer);
    }
  }
}

size_t TransferEngine::on_body(Transfer &transfer, const char *data, size_t size) {
  if (!transfer.held) {
    headers_complete(transfer);
  }
  std::unique_lock guard(mutex_);
  // Returning less than the given size makes curl end the transfer; finish() then sees the flag
  // and answers nobody.
  if (transfer.cancelled) {
    return 0;
  }
  // curl keeps a refused piece and delivers it again after the resume, so nothing is stored or
  // counted here. The check comes before the append, so the buffer may pass the limit by one
  // piece. A held response is exempt: no one can read it yet, so no one would resume it.
  if (!transfer.held && transfer.buffer.size() >= options_.tuning.body_buffer_limit) {
    transfer.paused = true;
    transfer.held_back = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  // Written as a subtraction so that the sum cannot overflow; received never exceeds the limit, so
  // it cannot wrap either. With a limit of 1000 and 900 received, a piece of 100 fits and one of
  // 101 ends the transfer.
  if (size > options_.tuning.max_body_size - transfer.received) {
    transfer.stopped_by = body_too_large(options_.tuning.max_body_size, transfer.url);
    return 0;
  }
  if (transfer.watch) {
    transfer.watch->arrived(std::chrono::steady_clock::now(), size);
  }
  transfer.received += size;
  transfer.buffer.append(data, size);
  // A read waits only while the buffer is empty, so what it gets is exactly the piece just
  // appended.
  if (!transfer.held && !transfer.reads.empty()) {
    Reply reply = std::move(transfer.reads.front());
    transfer.reads.pop_front();
    std::string piece;
    piece.swap(transfer.buffer);
    guard.unlock();
    post_(
        [reply = std::move(reply), text = body_piece_text(piece)] { reply(nlohmann::json(text)); });
  }
  return size;
}

// A held response has ended: follow its redirect, or hand it on as the final response when curl
// found no target in it. True when the next request is under way.
bool TransferEngine::follow_redirect(const std::shared_ptr<Transfer> &transfer) {
  CURL *easy = transfer->easy.get();
  char *target = nullptr;
  curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &target);
  if (target == nullptr) {
    // Cleared first, so that from here on the response is treated as an ordinary final one.
    transfer->held = false;
    headers_complete(*transfer); // its body waits in the buffer
    return false;
  }
  char *from = nullptr;
  curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &from);
  // The scope is checked before the redirect count, so a target outside the site is refused by
  // name even when the limit has been reached too.
  auto next = scope_.admit_redirect(from != nullptr ? from : "", target);
  if (!next.ok()) {
    transfer->stopped_by = next.error();
    return false;
  }
  if (transfer->redirects >= max_redirects) {
    transfer->stopped_by = redirect_failure(transfer->url);
    return false;
  }
  {
    std::lock_guard guard(mutex_);
    if (transfer->cancelled) {
      return false;
    }
    // The redirect's own body must not run into the next response's.
    transfer->buffer.clear();
  }
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  bool ok = true;
  if (redirect_becomes_get(status, transfer->method)) {
    transfer->method = "GET";
    std::erase_if(transfer->headers,
                  [](const auto &header) { return is_body_header(header.first); });
    ok = set_request(easy, transfer->method, transfer->headers, options_.origin,
                     options_.tuning.max_body_size, transfer->header_list);
  }
  // Clearing the URL makes curl take the next one from the handle, effective URL included;
  // otherwise it would keep reporting the first request's.
  ok = ok && curl_easy_setopt(easy, CURLOPT_URL, static_cast<const char *>(nullptr)) == CURLE_OK &&
       curl_easy_setopt(easy, CURLOPT_CURLU, next->get()) == CURLE_OK;
  // Replaced only after curl was pointed at the new handle, so curl does not go on using a
  // released one.
  transfer->checked_url = std::move(*next);
  ++transfer->redirects;
  // State of the finished hop is reset, while the watch and the redirect count carry on. The proxy
  // answer is kept as well: the scope admits only the site's own host and port, so the origin is
  // unchanged.
  transfer->block.clear();
  transfer->connected = false;
  transfer->held = false;
  transfer->received = 0;
  if (!ok || curl_multi_add_handle(multi_.get(), easy) != CURLM_OK) {
    transfer->stopped_by = redirect_failure(transfer->url);
    return false;
  }
  active_.emplace(easy, transfer);
  return true;
}

void TransferEngine::finish(const std::shared_ptr<Transfer> &transfer, CURLcode code) {
  // When the redirect is followed the transfer is attached again and is not over; finish() will
  // run once more for the next hop.
  if (code == CURLE_OK && transfer->held && follow_redirect(transfer)) {
    return;
  }
  // Dropped after connecting and before any status line: the request never got an answer.
  const bool unanswered =
      code == CURLE_GOT_NOTHING ||
      ((code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR) && !transfer->block.status_seen());
  std::optional<std::string> failure;
  // Comes first because, when the host ended the transfer itself, curl's code tells only that a
  // callback aborted it or a write failed, not why.
  if (!transfer->stopped_by.empty()) {
    failure = transfer->stopped_by;
  } else if (code == CURLE_OK) {
    headers_complete(*transfer); // a response whose header block never reached on_header
  } else if (code == CURLE_FILESIZE_EXCEEDED) {
    failure = body_too_large(options_.tuning.max_body_size, transfer->url);
  } else if ((is_sending_failure(code) || unanswered) && !transfer->headers_sent) {
    failure = sending_failure(transfer->url);
  } else if (transfer->error[0] != '\0') {
    failure = std::string(transfer->error.data());
  } else {
    failure = curl_easy_strerror(code);
  }

  std::vector<std::pair<Reply, Result<nlohmann::json>>> replies;
  {
    std::lock_guard guard(mutex_);
    // Set even for a cancelled transfer, and under the lock, so that cancel_body() and read_body()
    // see a consistent end.
    transfer->done = true;
    if (transfer->cancelled) {
      return;
    }
    // No response was handed over, so the failure goes to the caller of send() and the request id
    // is given up.
    if (!transfer->headers_sent || transfer->send_reply) {
      // Failed before any response arrived.
      transfer->headers_sent = true;
      requests_.erase(transfer->request_id);
      if (transfer->send_reply) {
        replies.emplace_back(std::move(*transfer->send_reply),
                             Error{failure.value_or(stopped_text)});
        transfer->send_reply.reset();
      }
    } else {
      // Kept for later: if no read is waiting now, read_body() reports it once the buffer has been
      // read out.
      transfer->failure = failure;
      while (!transfer->reads.empty()) {
        Reply read = std::move(transfer->reads.front());
        transfer->reads.pop_front();
        if (!transfer->buffer.empty()) {
          std::string piece;
          piece.swap(transfer->buffer);
          replies.emplace_back(std::move(read), nlohmann::json(body_piece_text(piece)));
          continue;
        }
        bodies_.take(transfer->body_id);
        if (failure) {
          replies.emplace_back(std::move(read), Error{*failure});
        } else {
          replies.emplace_back(std::move(read), nlohmann::json(body_end_text()));
        }
      }
    }
  }
  // Posted once the lock is released, in the order in which the reads were made.
  for (auto &[reply, value] : replies) {
    post_([reply = std::move(reply), value = std::move(value)]() mutable {
      reply(std::move(value));
    });
  }
}

} // namespace inkvoyage::http
