/*
 * Joins the request scope, the cookie jar and the transfer engine behind the commands the
 * interface calls. create builds them in order of dependence and stops at the first failure.
 * http_fetch checks its arguments against the scope and answers with the id the engine gives; the
 * other commands read an id and pass it to the engine. on_exit writes the cookies to disk.
 */
#include "http/http_facility.hpp"

#include "http/cookie_jar.hpp"
#include "http/fetch_request.hpp"
#include "http/forbidden_headers.hpp"
#include "http/request_scope.hpp"
#include "http/transfer_engine.hpp"

namespace inkvoyage::http {

using nlohmann::json;

struct HttpFacility::Impl {
  RequestScope scope;
  std::unique_ptr<CookieJar> jar;
  // After the jar: the transfers share it, so they must end first.
  std::unique_ptr<TransferEngine> engine;

  // Each path replies once: with the error of the first step that failed, or with the new id.
  void fetch(const json &args, const Reply &reply) {
    auto spec = read_fetch_request(args, scope);
    if (!spec.ok()) {
      return reply(Error{spec.error()});
    }
    auto id = engine->prepare(std::move(*spec));
    if (!id.ok()) {
      return reply(Error{id.error()});
    }
    reply(json(*id));
  }
};

HttpFacility::HttpFacility(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Defined here, where Impl is complete, because destroying the unique_ptr needs the full type.
HttpFacility::~HttpFacility() = default;

Result<std::unique_ptr<HttpFacility>> HttpFacility::create(const HttpConfig &config,
                                                           MainThreadPoster post) {
  return create(config, std::move(post), HttpTuning{});
}

Result<std::unique_ptr<HttpFacility>>
HttpFacility::create(const HttpConfig &config, MainThreadPoster post, HttpTuning tuning) {
  // Curl wants its global set-up before its other functions are used, so this precedes the jar and
  // the engine. Calling it again for a second facility does no harm.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  auto scope = RequestScope::for_site(config.catalogue_url);
  if (!scope.ok()) {
    return Error{scope.error()};
  }
  // Checked at creation, so an origin holding a line break stops the start instead of reaching a
  // request.
  if (!is_valid_header("Origin", config.origin)) {
    return Error{"the interface origin is not a valid header value: " + config.origin};
  }
  auto jar = CookieJar::open(config.cookie_file);
  if (!jar.ok()) {
    return Error{jar.error()};
  }
  auto engine = TransferEngine::start(
      EngineOptions{config.origin, config.ca_file, tuning, config.proxy_lookup}, *scope, **jar,
      std::move(post));
  if (!engine.ok()) {
    return Error{engine.error()};
  }
  // Moving the jar's pointer leaves the jar itself in place, so the engine's use of it and curl's
  // stored address stay valid. The values must follow the order of Impl's members.
  auto impl = std::make_unique<Impl>(Impl{std::move(*scope), std::move(*jar), std::move(*engine)});
  return std::unique_ptr<HttpFacility>(new HttpFacility(std::move(impl)));
}

std::vector<Command> HttpFacility::commands() {
  // The commands capture this bare pointer, so they must not run once the facility is destroyed.
  Impl *impl = impl_.get();
  // Wraps an operation so that it runs only with a valid id; otherwise the reply gets an error
  // made with this command's name.
  const auto with_id = [](const char *name, auto operation) {
    return Command{name, Permission::permission_set,
                   [name, operation](const json &args, Reply reply) {
                     auto id = read_id_argument(name, args);
                     if (!id.ok()) {
                       return reply(Error{id.error()});
                     }
                     operation(*id, std::move(reply));
                   }};
  };
  // Cancelling returns its result at once, so the reply is made here, with null for success.
  // Sending and reading take the reply along into the engine instead.
  const auto answer_null = [](const Result<Unit> &result, const Reply &reply) {
    if (result.ok()) {
      reply(json(nullptr));
    } else {
      reply(Error{result.error()});
    }
  };
  return {
      Command{"http_fetch", Permission::permission_set,
              [impl](const json &args, const Reply &reply) { impl->fetch(args, reply); }},
      with_id("http_send",
              [impl](std::uint64_t id, Reply reply) { impl->engine->send(id, std::move(reply)); }),
      with_id(
          "http_read_body",
          [impl](std::uint64_t id, Reply reply) { impl->engine->read_body(id, std::move(reply)); }),
      with_id("http_cancel",
              [impl, answer_null](std::uint64_t id, const Reply &reply) {
                answer_null(impl->engine->cancel(id), reply);
              }),
      with_id("http_cancel_body",
              [impl, answer_null](std::uint64_t id, const Reply &reply) {
                answer_null(impl->engine->cancel_body(id), reply);
              }),
  };
}

// A failed save is ignored and does not hold up the exit.
void HttpFacility::on_exit() { (void)impl_->jar->save(); }

} // namespace inkvoyage::http
