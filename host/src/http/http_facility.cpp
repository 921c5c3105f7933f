#include "http/http_facility.hpp"

namespace inkvoyage::http {

struct HttpFacility::Impl {
  HttpConfig config;
  MainThreadPoster post;
};

HttpFacility::HttpFacility(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpFacility::~HttpFacility() = default;

Result<std::unique_ptr<HttpFacility>> HttpFacility::create(HttpConfig config,
                                                           MainThreadPoster post) {
  auto impl = std::make_unique<Impl>(Impl{std::move(config), std::move(post)});
  return std::unique_ptr<HttpFacility>(new HttpFacility(std::move(impl)));
}

std::vector<Command> HttpFacility::commands() {
  std::vector<Command> list;
  for (const char *name :
       {"http_fetch", "http_send", "http_read_body", "http_cancel", "http_cancel_body"}) {
    list.push_back(Command{name, Permission::permission_set,
                           [name = std::string(name)](const nlohmann::json &, Reply reply) {
                             reply(Error{name + " is not available yet"});
                           }});
  }
  return list;
}

void HttpFacility::on_exit() {}

} // namespace inkvoyage::http
