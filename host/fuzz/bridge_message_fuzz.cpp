// Bridge messages as the page sends them, through the dispatcher, its argument checks and the
// argument readers of the commands behind it: the document commands (with no folder to touch),
// the window commands (on a window that accepts everything) and the HTTP client's commands
// (their argument readers and the scope check; no transfer is made). Every message must be
// answered exactly once, whatever it holds.

#include <cstdio>
#include <cstdlib>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "bridge/dispatcher.hpp"
#include "bridge/permissions.hpp"
#include "documents/documents.hpp"
#include "http/fetch_request.hpp"
#include "window/window_commands.hpp"

namespace {

using namespace inkvoyage;
using nlohmann::json;

class AcceptingWindow : public platform::Window {
public:
  [[nodiscard]] const std::string &label() const override { return label_; }
  Result<Unit> start_dragging() override { return Unit{}; }
  Result<Unit> set_title_bar_style(platform::TitleBarStyle /*style*/) override { return Unit{}; }
  Result<Unit> set_background_color(platform::Rgba /*color*/) override { return Unit{}; }
  Result<Unit> set_theme(std::optional<platform::Theme> /*theme*/) override { return Unit{}; }
  Result<Unit> set_webview_background_color(platform::Rgba /*color*/) override { return Unit{}; }

private:
  std::string label_ = "main";
};

std::vector<Command> http_commands(const http::RequestScope &scope) {
  std::vector<Command> commands{
      {"http_fetch", Permission::permission_set, [&scope](const json &args, const Reply &reply) {
         auto spec = http::read_fetch_request(args, scope);
         reply(spec.ok() ? Result<json>(json(1)) : Result<json>(Error{spec.error()}));
       }}};
  for (const char *name : {"http_send", "http_read_body", "http_cancel", "http_cancel_body"}) {
    commands.push_back(
        {name, Permission::permission_set, [name](const json &args, const Reply &reply) {
           auto id = http::read_id_argument(name, args);
           reply(id.ok() ? Result<json>(Error{"no such id"}) : Result<json>(Error{id.error()}));
         }});
  }
  return commands;
}

const bridge::Dispatcher &dispatcher() {
  static AcceptingWindow window;
  static const http::RequestScope scope =
      http::RequestScope::for_site("https://127.0.0.1:18443/").value();
  static const bridge::Dispatcher made = [] {
    bridge::Dispatcher d({{"inkvoyage://app"},
                          "main",
                          bridge::app_permission_set(false),
                          [](const std::function<void()> &task) { task(); },
                          [] { return true; }});
    std::vector<Command> all =
        documents::commands([] { return Result<std::filesystem::path>(Error{"unknown path"}); });
    for (Command &command : window::commands([] { return &window; })) {
      all.push_back(std::move(command));
    }
    for (Command &command : http_commands(scope)) {
      all.push_back(std::move(command));
    }
    for (Command &command : all) {
      if (!d.add(std::move(command)).ok()) {
        std::abort();
      }
    }
    return d;
  }();
  return made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider input(data, size);
  // Mostly the interface's own frame; sometimes another origin or window, which must be refused.
  const CallContext callers[] = {
      {"inkvoyage://app", "main"}, {"https://evil.example", "main"}, {"inkvoyage://app", "other"}};
  const auto pick = input.ConsumeIntegral<std::uint8_t>();
  const CallContext &caller = callers[pick < 224 ? 0 : pick % 3];
  const std::string message = input.ConsumeRemainingBytesAsString();
  int answers = 0;
  dispatcher().dispatch(caller, message, [&answers](const Result<std::string> &) { ++answers; });
  if (answers != 1) {
    (void)std::fprintf(stderr, "%d answers to one message\n", answers);
    std::abort();
  }
  return 0;
}
