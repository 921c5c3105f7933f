#include "app/run.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/context.hpp"
#include "app/window_icon.hpp"
#include "app_config.hpp"
#include "assets/asset_server.hpp"
#include "assets/content_policy.hpp"
#include "bridge/dispatcher.hpp"
#include "bridge/relay_script.hpp"
#include "content_rules/private_network_rules.hpp"
#include "documents/documents.hpp"
#include "http/http_facility.hpp"
#include "http/request_scope.hpp"
#include "opener/opener.hpp"
#include "platform/platform.hpp"
#include "window/view_place.hpp"
#include "window/window_commands.hpp"

namespace inkvoyage {

namespace {

constexpr int fatal_status = 101;
constexpr const char *message_handler_name = "inkvoyage";

[[noreturn]] void fail(const std::string &message) {
  std::cerr << message << std::endl;
  std::exit(fatal_status);
}

struct Flags {
  bool automation = false;
  bool bench_first_frame = false;
  bool bench_stay = false;
};

// Release builds take no arguments; test builds know the flags of the automated tests, and
// benchmark builds those of the benchmarks.
Flags read_flags() {
  Flags flags;
  if constexpr (config::bench_flags) {
    const std::vector<std::string> arguments = platform::process_arguments();
    auto has = [&arguments](const char *flag) {
      return std::find(arguments.begin(), arguments.end(), flag) != arguments.end();
    };
    flags.automation = config::test_build && has("--automation");
    flags.bench_first_frame = has("--bench-first-frame");
    flags.bench_stay = has("--bench-stay");
  }
  return flags;
}

// The HTTP client: its five commands under the request scope, its cookie jar loaded now, its
// proxy the system's, its stall limit the build's.
Result<std::unique_ptr<http::HttpFacility>> start_http(const app::AppContext &context,
                                                       platform::Platform &platform) {
  Result<std::filesystem::path> cache =
      documents::cache_directory(context.identifier, documents::process_environment());
  if (!cache.ok()) {
    return Error{cache.error()};
  }
  http::HttpTuning tuning;
  tuning.stall = {config::stall_bytes_per_second, config::stall_seconds};
  return http::HttpFacility::create(
      {config::catalogue_url, context.origin, *cache / ".cookies",
       config::test_build ? config::test_ca_file : "", platform::system_proxy_lookup()},
      [&platform](std::function<void()> task) { platform.post_to_main(std::move(task)); }, tuning);
}

// "https://host[:port]/" without its closing slash.
std::string site_origin(std::string_view catalogue_url) {
  if (catalogue_url.ends_with('/')) {
    catalogue_url.remove_suffix(1);
  }
  return std::string(catalogue_url);
}

// A quarter of the machine's memory within bounds (web_memory.hpp). A driven test build may be
// given another limit through the environment, so a journey can reach it with a small page.
platform::WebMemoryLimits web_memory(const Flags &flags) {
  const char *asked = flags.automation ? std::getenv("INKVOYAGE_WEB_MEMORY_LIMIT") : nullptr;
  if (asked != nullptr) {
    const unsigned long long mib = std::strtoull(asked, nullptr, 10);
    if (mib > 0 && mib <= 65536) {
      return platform::web_memory_limits_of(mib);
    }
  }
  // Should the system not say, a machine of 4 GiB is assumed: the smallest a desktop has today.
  constexpr std::uint64_t assumed = std::uint64_t{4} << 30U;
  return platform::web_memory_limits(platform::physical_memory_bytes().value_or(assumed));
}

platform::PlatformOptions platform_options(const app::AppContext &context, const Flags &flags) {
  const documents::EnvLookup env = documents::process_environment();
  platform::PlatformOptions options;
  options.application_name = context.product_name;
  options.version = context.version;
  options.scheme = context.origin.substr(0, context.origin.find(':'));
  if (Result<std::filesystem::path> data = documents::data_directory(context.identifier, env)) {
    options.data_directory = *data;
  }
  if (Result<std::filesystem::path> cache = documents::cache_directory(context.identifier, env)) {
    options.cache_directory = *cache;
  }
  // Page content never reaches the user's own machine or network; the catalogue site (on
  // loopback in test builds) and the interface's own origin stay reachable.
  options.content_rules = content_rules::private_network_rule_list(
      {site_origin(config::catalogue_url), context.trusted_origins.front()});
  options.automation = flags.automation;
  options.web_memory = web_memory(flags);
  options.message_handler_name = message_handler_name;
  if (config::test_build && *config::test_ca_file != '\0') {
    // The fixture site keeps its server certificate beside its CA.
    options.trusted_certificate =
        std::filesystem::path(config::test_ca_file).parent_path() / "server.pem";
    if (Result<http::RequestScope> scope = http::RequestScope::for_site(config::catalogue_url)) {
      options.trusted_certificate_host = scope->host();
    }
  }
  return options;
}

// Prints "<mark> <CLOCK_MONOTONIC ms>" for each moment the benchmark's page script reports; without
// --bench-stay the app ends once the shell is live.
Command bench_command(platform::Platform &platform, bool stay) {
  return {std::string(bridge::bench_first_frame_command),
          Permission::permission_set,
          [&platform, stay](const nlohmann::json &args, const Reply &reply) {
            const std::string mark = args.at("mark").get<std::string>();
            if (mark != "live" && mark != "cards") {
              reply(Error{"bench_first_frame: unknown mark " + mark});
              return;
            }
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("%s %.3f\n", mark.c_str(),
                        static_cast<double>(now.tv_sec) * 1e3 +
                            static_cast<double>(now.tv_nsec) / 1e6);
            (void)std::fflush(stdout);
            reply(nlohmann::json(nullptr));
            if (!stay && mark == "live") {
              platform.quit();
            }
          },
          {{"mark", ArgumentType::text}}};
}

} // namespace

void run() {
  const Flags flags = read_flags();
  if (!flags.automation) {
    // Either variable would make the page inspectable from outside.
    ::unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
    ::unsetenv("WEBKIT_INSPECTOR_SERVER");
  }
  const auto config_folder = [] {
    return documents::config_directory(config::identifier, documents::process_environment());
  };
  documents::remove_interrupted_saves(config_folder);

  // The application context is made on a thread of its own with an 8 MiB stack, as the generated
  // context always has been; the main thread waits for it.
  std::optional<Result<app::AppContext>> created;
  const Result<Unit> threaded = app::run_on_thread_with_stack(app::context_stack_size, [&created] {
    created = app::create_context(
        {config::dev_server, config::bench_flags, assets::embedded_files(), app::window_icon()});
  });
  if (!threaded.ok()) {
    fail(threaded.error());
  }
  if (!created || !created->ok()) {
    fail("the generated application context failed during its creation" +
         (created ? ": " + created->error() : std::string()));
  }
  const app::AppContext context = std::move(created->value());

  // The toolkit, serving the interface's files from the internal origin.
  Result<std::unique_ptr<platform::Platform>> made =
      platform::create_platform(platform_options(context, flags));
  if (!made.ok()) {
    fail("error while running application: " + made.error());
  }
  platform::Platform &shell = **made;
  // Inline scripts: the relay's page side, by this nonce, and the document's own, by their hashes.
  const std::string script_nonce = assets::make_script_nonce();
  const assets::AssetServer assets(
      context.files,
      assets::content_security_policy(script_nonce, assets::interface_script_hashes()));
  shell.set_scheme_handler(
      [&assets](const platform::SchemeRequest &request) { return assets.serve(request); });

  // The bridge: the document commands, then the facilities in order (the HTTP client first, which
  // loads its cookie jar; then the system opener), then the window operations.
  bridge::Dispatcher dispatcher(
      {context.trusted_origins, context.main_window.label, context.permissions,
       [&shell](std::function<void()> task) { shell.post_to_main(std::move(task)); },
       [&shell] { return shell.on_main_thread(); }});
  Result<std::unique_ptr<http::HttpFacility>> http = start_http(context, shell);
  if (!http.ok()) {
    fail("error while running application: http: " + http.error());
  }
  // Where the user was, kept for a page loaded again after its web process ended.
  window::PlaceKeeper place;
  shell.set_page_reload_listener([&place](const std::string &) { place.web_process_ended(); });
  std::vector<Command> commands = documents::commands(config_folder);
  for (std::vector<Command> more : {(*http)->commands(), opener::commands(shell),
                                    window::commands([&shell, label = context.main_window.label] {
                                      return shell.find_window(label);
                                    }),
                                    window::place_commands(place)}) {
    std::move(more.begin(), more.end(), std::back_inserter(commands));
  }
  if (flags.bench_first_frame) {
    commands.push_back(bench_command(shell, flags.bench_stay));
  }
  for (Command &command : commands) {
    if (Result<Unit> added = dispatcher.add(std::move(command)); !added.ok()) {
      fail("error while running application: " + added.error());
    }
  }

  // Page scripts: the bridge relay (the interface's own frames only), the opener's click handler
  // (every frame) and, in benchmark runs, the first-frame report.
  shell.add_user_script(
      {bridge::relay_script(message_handler_name, context.trusted_origins, script_nonce),
       platform::ScriptWorld::bridge, context.trusted_origins});
  shell.add_user_script({std::string(opener::page_script()), platform::ScriptWorld::page, {}});
  if (flags.bench_first_frame) {
    shell.add_user_script({std::string(bridge::first_frame_script()), platform::ScriptWorld::page,
                           context.trusted_origins});
  }
  shell.set_message_handler(
      [&dispatcher](platform::ScriptMessage message, platform::MessageReply reply) {
        dispatcher.dispatch({std::move(message.origin), std::move(message.window_label)},
                            message.text, std::move(reply));
      });

  // The event loop; the main window and its web view are made once it turns.
  const Result<Unit> ran = shell.run([&shell, &context]() -> Result<Unit> {
    Result<platform::Window *> window = shell.create_window(context.main_window);
    if (!window.ok()) {
      return Error{window.error()};
    }
    return Unit{};
  });
  if (!ran.ok()) {
    fail("Failed to setup app: " + ran.error());
  }
  (*http)->on_exit(); // writes the cookie jar
  (void)std::fflush(stdout);
  // Web processes and pending toolkit work end with the process; tearing them down first only
  // costs time at exit.
  std::_Exit(0);
}

} // namespace inkvoyage
