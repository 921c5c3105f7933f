#include "app/run.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/context.hpp"
#include "app/window_icon.hpp"
#include "app_config.hpp"
#include "assets/asset_server.hpp"
#include "bridge/dispatcher.hpp"
#include "bridge/relay_script.hpp"
#include "documents/documents.hpp"
#include "opener/opener.hpp"
#include "platform/platform.hpp"
#include "window/window_commands.hpp"

#ifdef INKVOYAGE_HAVE_HTTP
#include "http/http_facility.hpp"
#endif

namespace inkvoyage {

namespace {

// The host name of an absolute URL such as "https://127.0.0.1:18443/".
std::string url_host(const std::string &url) {
  const std::size_t start = url.find("://");
  const std::size_t from = start == std::string::npos ? 0 : start + 3;
  const std::size_t end = url.find_first_of(":/", from);
  return url.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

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

/** A facility after it was initialised: its commands and what it does at exit. */
struct FacilityInstance {
  std::vector<Command> commands;
  std::function<void()> on_exit;
};

struct Facility {
  std::string name;
  std::function<Result<FacilityInstance>(const app::AppContext &, platform::Platform &)> initialise;
};

struct Builder {
  std::vector<Facility> facilities;
  std::vector<platform::UserScript> page_scripts;
  std::vector<Command> commands;
};

void register_http(Builder &builder) {
#ifdef INKVOYAGE_HAVE_HTTP
  builder.facilities.push_back(
      {"http",
       [](const app::AppContext &context,
          platform::Platform &platform) -> Result<FacilityInstance> {
         Result<std::filesystem::path> cache =
             documents::cache_directory(context.identifier, documents::process_environment());
         if (!cache.ok()) {
           return Error{cache.error()};
         }
         http::HttpConfig config{config::catalogue_url, context.origin, *cache / ".cookies",
                                 config::test_build ? config::test_ca_file : ""};
         MainThreadPoster poster = [&platform](std::function<void()> task) {
           platform.post_to_main(std::move(task));
         };
         auto created = http::HttpFacility::create(std::move(config), poster);
         if (!created.ok()) {
           return Error{created.error()};
         }
         std::shared_ptr<http::HttpFacility> facility = std::move(*created);
         return FacilityInstance{facility->commands(), [facility] { facility->on_exit(); }};
       }});
#else
  (void)builder;
#endif
}

void register_opener(Builder &builder) {
  builder.facilities.push_back(
      {"opener",
       [](const app::AppContext &, platform::Platform &platform) -> Result<FacilityInstance> {
         return FacilityInstance{opener::commands(platform), {}};
       }});
  builder.page_scripts.push_back(
      {std::string(opener::page_script()), platform::ScriptWorld::page, {}});
}

void install_documents(Builder &builder) {
  const auto folder = [] {
    return documents::config_directory(config::identifier, documents::process_environment());
  };
  documents::remove_interrupted_saves(folder);
  for (Command &command : documents::commands(folder)) {
    builder.commands.push_back(std::move(command));
  }
}

Command bench_command(platform::Platform &platform, bool stay) {
  return {std::string(bridge::bench_first_frame_command), Permission::permission_set,
          [&platform, stay](const nlohmann::json &, const Reply &reply) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("first-frame %.3f\n", static_cast<double>(now.tv_sec) * 1e3 +
                                                  static_cast<double>(now.tv_nsec) / 1e6);
            (void)std::fflush(stdout);
            reply(nlohmann::json(nullptr));
            if (!stay) {
              platform.quit();
            }
          }};
}

} // namespace

void run() {
  const Flags flags = read_flags();
  if (!flags.automation) {
    // Either variable would make the page inspectable from outside.
    ::unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
    ::unsetenv("WEBKIT_INSPECTOR_SERVER");
  }

  Builder builder;
  register_http(builder);
  register_opener(builder);
  install_documents(builder);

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

  // Building the application: the toolkit, the origin, the bridge, then the facilities in order.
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
  options.automation = flags.automation;
  options.message_handler_name = message_handler_name;
  if (config::test_build && *config::test_ca_file != '\0') {
    // The fixture site keeps its server certificate beside its CA.
    options.trusted_certificate =
        std::filesystem::path(config::test_ca_file).parent_path() / "server.pem";
    options.trusted_certificate_host = url_host(config::catalogue_url);
  }

  Result<std::unique_ptr<platform::Platform>> made = platform::create_platform(options);
  if (!made.ok()) {
    fail("error while running application: " + made.error());
  }
  std::unique_ptr<platform::Platform> platform = std::move(*made);

  const assets::AssetServer assets(context.files);
  platform->set_scheme_handler(
      [&assets](const platform::SchemeRequest &request) { return assets.serve(request); });

  platform::Platform &shell = *platform;
  bridge::Dispatcher dispatcher(
      {context.trusted_origins, context.main_window.label, context.permissions,
       [&shell](std::function<void()> task) { shell.post_to_main(std::move(task)); },
       [&shell] { return shell.on_main_thread(); }});

  std::vector<std::function<void()>> exit_notices;
  for (Command &command : builder.commands) {
    if (Result<Unit> added = dispatcher.add(std::move(command)); !added.ok()) {
      fail("error while running application: " + added.error());
    }
  }
  std::vector<Command> more = window::commands(
      [&shell, label = context.main_window.label] { return shell.find_window(label); });
  if (flags.bench_first_frame) {
    more.push_back(bench_command(shell, flags.bench_stay));
  }
  for (Facility &facility : builder.facilities) {
    Result<FacilityInstance> instance = facility.initialise(context, shell);
    if (!instance.ok()) {
      fail("error while running application: " + facility.name + ": " + instance.error());
    }
    for (Command &command : instance->commands) {
      more.push_back(std::move(command));
    }
    if (instance->on_exit) {
      exit_notices.push_back(std::move(instance->on_exit));
    }
  }
  for (Command &command : more) {
    if (Result<Unit> added = dispatcher.add(std::move(command)); !added.ok()) {
      fail("error while running application: " + added.error());
    }
  }

  std::vector<std::string> relay_origins;
  for (const std::string &origin : context.trusted_origins) {
    relay_origins.push_back(origin + "/*");
  }
  shell.add_user_script(
      {bridge::relay_script(message_handler_name), platform::ScriptWorld::bridge, relay_origins});
  for (platform::UserScript &script : builder.page_scripts) {
    shell.add_user_script(std::move(script));
  }
  if (flags.bench_first_frame) {
    shell.add_user_script(
        {std::string(bridge::first_frame_script()), platform::ScriptWorld::page, relay_origins});
  }
  shell.set_message_handler(
      [&dispatcher](platform::ScriptMessage message, platform::MessageReply reply) {
        dispatcher.dispatch({std::move(message.origin), std::move(message.window_label)},
                            message.text, std::move(reply));
      });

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
  for (const std::function<void()> &notice : exit_notices) {
    notice();
  }
  (void)std::fflush(stdout);
  // Web processes and pending toolkit work end with the process; tearing them down first only
  // costs time at exit.
  std::_Exit(0);
}

} // namespace inkvoyage
