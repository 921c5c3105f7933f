#include "http/http_facility.hpp"

#include <cmath>
#include <limits>
#include <optional>

#include "http/cookie_jar.hpp"
#include "http/forbidden_headers.hpp"
#include "http/request_scope.hpp"
#include "http/transfer_engine.hpp"

namespace inkvoyage::http {
namespace {

using nlohmann::json;

Error bad_argument(std::string_view command, std::string_view name, std::string_view problem) {
  return Error{"invalid argument `" + std::string(name) + "` for command `" + std::string(command) +
               "`: " + std::string(problem)};
}

// The member `name` of `args`, or an error naming it and the command.
Result<const json *> member(std::string_view command, const json &args, const char *name,
                            bool optional = false) {
  if (!args.is_object()) {
    return Error{"invalid arguments for command `" + std::string(command) +
                 "`: expected an object"};
  }
  auto found = args.find(name);
  if (found == args.end() || found->is_null()) {
    if (optional) {
      return static_cast<const json *>(nullptr);
    }
    return bad_argument(command, name, "missing");
  }
  return &*found;
}

Result<std::string> string_arg(std::string_view command, const json &args, const char *name) {
  auto value = member(command, args, name);
  if (!value.ok()) {
    return Error{value.error()};
  }
  if (!(*value)->is_string()) {
    return bad_argument(command, name, "expected a string");
  }
  return (*value)->get<std::string>();
}

Result<std::uint64_t> id_arg(std::string_view command, const json &args) {
  auto value = member(command, args, "rid");
  if (!value.ok()) {
    return Error{value.error()};
  }
  const json &rid = **value;
  if (rid.is_number_integer() && rid.get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(rid.get<std::int64_t>());
  }
  if (rid.is_number_float()) {
    const double number = rid.get<double>();
    if (number >= 0 && number <= 9007199254740991.0 && std::floor(number) == number) {
      return static_cast<std::uint64_t>(number);
    }
  }
  return bad_argument(command, "rid", "expected a non-negative whole number");
}

Result<std::string> method_arg(const json &args) {
  auto text = string_arg("http_fetch", args, "method");
  if (!text.ok()) {
    return text;
  }
  std::string method = *text;
  if (method.empty() || !is_valid_header(method, "")) {
    return bad_argument("http_fetch", "method", "not an HTTP method");
  }
  std::string upper = method;
  for (char &c : upper) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  if (upper == "CONNECT" || upper == "TRACE" || upper == "TRACK") {
    return bad_argument("http_fetch", "method", method + " is not allowed");
  }
  for (const char *standard : {"DELETE", "GET", "HEAD", "OPTIONS", "POST", "PUT"}) {
    if (upper == standard) {
      return upper;
    }
  }
  return method;
}

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Pairs of strings; syntactically broken pairs are refused, forbidden names dropped silently.
Result<HeaderList> headers_arg(const json &args) {
  auto value = member("http_fetch", args, "headers");
  if (!value.ok()) {
    return Error{value.error()};
  }
  const json &list = **value;
  if (!list.is_array()) {
    return bad_argument("http_fetch", "headers", "expected a list of [name, value] pairs");
  }
  HeaderList headers;
  for (const json &pair : list) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
      return bad_argument("http_fetch", "headers", "expected a list of [name, value] pairs");
    }
    auto name = pair[0].get<std::string>();
    auto text = pair[1].get<std::string>();
    // Surrounding whitespace is not part of a header value.
    const auto edge = text.find_first_not_of(" \t");
    text =
        edge == std::string::npos ? "" : text.substr(edge, text.find_last_not_of(" \t") - edge + 1);
    if (!is_valid_header(name, text)) {
      return bad_argument("http_fetch", "headers", "invalid header " + json(name).dump());
    }
    if (!is_forbidden_header(name)) {
      headers.emplace_back(std::move(name), std::move(text));
    }
  }
  return headers;
}

Result<long> timeout_arg(const json &args) {
  auto value = member("http_fetch", args, "connectTimeout", true);
  if (!value.ok()) {
    return Error{value.error()};
  }
  if (*value == nullptr) {
    return 0L;
  }
  const json &timeout = **value;
  if (!timeout.is_number() || timeout.get<double>() < 0) {
    return bad_argument("http_fetch", "connectTimeout", "expected a non-negative number of ms");
  }
  const double ms = std::ceil(timeout.get<double>());
  return ms >= static_cast<double>(std::numeric_limits<long>::max())
             ? std::numeric_limits<long>::max()
             : static_cast<long>(ms);
}

} // namespace

struct HttpFacility::Impl {
  RequestScope scope;
  std::unique_ptr<CookieJar> jar;
  // After the jar: the transfers share it, so they must end first.
  std::unique_ptr<TransferEngine> engine;

  void fetch(const json &args, const Reply &reply) {
    auto method = method_arg(args);
    if (!method.ok()) {
      return reply(Error{method.error()});
    }
    auto url = string_arg("http_fetch", args, "url");
    if (!url.ok()) {
      return reply(Error{url.error()});
    }
    auto headers = headers_arg(args);
    if (!headers.ok()) {
      return reply(Error{headers.error()});
    }
    auto timeout = timeout_arg(args);
    if (!timeout.ok()) {
      return reply(Error{timeout.error()});
    }
    auto checked = scope.admit(*url);
    if (!checked.ok()) {
      return reply(Error{checked.error()});
    }
    auto id = engine->prepare(RequestSpec{std::move(*method), std::move(*url), std::move(*checked),
                                          std::move(*headers), *timeout});
    if (!id.ok()) {
      return reply(Error{id.error()});
    }
    reply(json(*id));
  }
};

HttpFacility::HttpFacility(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

HttpFacility::~HttpFacility() = default;

Result<std::unique_ptr<HttpFacility>> HttpFacility::create(HttpConfig config,
                                                           MainThreadPoster post) {
  return create(std::move(config), std::move(post), HttpTuning{});
}

Result<std::unique_ptr<HttpFacility>> HttpFacility::create(HttpConfig config, MainThreadPoster post,
                                                           HttpTuning tuning) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  auto scope = RequestScope::for_site(config.catalogue_url);
  if (!scope.ok()) {
    return Error{scope.error()};
  }
  if (!is_valid_header("Origin", config.origin)) {
    return Error{"the interface origin is not a valid header value: " + config.origin};
  }
  auto jar = CookieJar::open(config.cookie_file);
  if (!jar.ok()) {
    return Error{jar.error()};
  }
  auto engine = TransferEngine::start(EngineOptions{config.origin, config.ca_file, tuning}, *scope,
                                      **jar, std::move(post));
  if (!engine.ok()) {
    return Error{engine.error()};
  }
  auto impl = std::make_unique<Impl>(Impl{std::move(*scope), std::move(*jar), std::move(*engine)});
  return std::unique_ptr<HttpFacility>(new HttpFacility(std::move(impl)));
}

std::vector<Command> HttpFacility::commands() {
  Impl *impl = impl_.get();
  const auto with_id = [](const char *name, auto operation) {
    return Command{name, Permission::permission_set,
                   [name, operation](const json &args, Reply reply) {
                     auto id = id_arg(name, args);
                     if (!id.ok()) {
                       return reply(Error{id.error()});
                     }
                     operation(*id, std::move(reply));
                   }};
  };
  const auto answer_null = [](Result<Unit> result, const Reply &reply) {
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

void HttpFacility::on_exit() { (void)impl_->jar->save(); }

} // namespace inkvoyage::http
