/*
 * Turns the interface's window requests into calls on the platform window. Each command's handler
 * looks the window up, checks or converts the arguments, applies one operation and answers null or
 * an error text. Small operation lambdas hold what differs between commands, while on_window adds
 * the shared lookup and reply around them.
 */
#include "window/window_commands.hpp"

#include <string>

namespace inkvoyage::window {

namespace {

using nlohmann::json;

// Success has no value to carry and becomes JSON null; an error keeps its text.
Result<json> to_reply(const Result<Unit> &done) {
  if (!done.ok()) {
    return Error{done.error()};
  }
  return json(nullptr);
}

// Runs `operation` on the window, or fails when there is none yet.
CommandHandler on_window(WindowLookup window, std::string name,
                         std::function<Result<Unit>(platform::Window &, const json &)> operation) {
  // The lookup is stored and run at each call, so the commands can be built before the window
  // exists.
  return [window = std::move(window), name = std::move(name),
          operation = std::move(operation)](const json &args, const Reply &reply) {
    platform::Window *target = window();
    if (target == nullptr) {
      reply(Error{name + ": the window does not exist"});
      return;
    }
    reply(to_reply(operation(*target, args)));
  };
}

} // namespace

// The command name serves only the error text, which is the same for every kind of bad value.
Result<platform::Rgba> parse_color(const json &value, const std::string &command) {
  const std::string invalid = "invalid argument `color` for command " + command +
                              ": expected [red, green, blue, alpha], each 0 to 255";
  if (!value.is_array() || (value.size() != 3 && value.size() != 4)) {
    return Error{invalid};
  }
  // Alpha starts opaque, so [10, 20, 30] gives {10, 20, 30, 255}, and a fourth value overwrites
  // it.
  std::uint8_t parts[4] = {0, 0, 0, 255};
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A float is refused even when whole: 255.0 is not an integer to the JSON library.
    if (!value[i].is_number_integer()) {
      return Error{invalid};
    }
    // Read wide and range-checked before the cast, which would otherwise wrap 256 to 0 and -1 to
    // 255.
    const auto part = value[i].get<long long>();
    if (part < 0 || part > 255) {
      return Error{invalid};
    }
    parts[i] = static_cast<std::uint8_t>(part);
  }
  return platform::Rgba{parts[0], parts[1], parts[2], parts[3]};
}

std::vector<Command> commands(const WindowLookup &window) {
  // Taking the setter as a member pointer lets the window and web-view backgrounds share one
  // parser and one set of errors.
  auto color_operation = [](std::string name,
                            Result<Unit> (platform::Window::*apply)(platform::Rgba)) {
    return [name = std::move(name), apply](platform::Window &target,
                                           const json &args) -> Result<Unit> {
      Result<platform::Rgba> color = parse_color(args.at("color"), name);
      if (!color.ok()) {
        return Error{color.error()};
      }
      return (target.*apply)(*color);
    };
  };

  auto drag = [](platform::Window &target, const json &) { return target.start_dragging(); };

  auto title_bar = [](platform::Window &target, const json &args) -> Result<Unit> {
    const auto &style = args.at("style").get_ref<const std::string &>();
    if (style == "visible") {
      return target.set_title_bar_style(platform::TitleBarStyle::visible);
    }
    if (style == "transparent") {
      return target.set_title_bar_style(platform::TitleBarStyle::transparent);
    }
    if (style == "overlay") {
      return target.set_title_bar_style(platform::TitleBarStyle::overlay);
    }
    return Error{"invalid argument `style` for command window_set_title_bar_style: expected "
                 "\"visible\", \"transparent\" or \"overlay\""};
  };

  auto theme = [](platform::Window &target, const json &args) -> Result<Unit> {
    // One branch is a reference and the other a temporary, so the conditional makes a new json
    // value. The reference keeps it alive to the end of the lambda, which `name` below relies on.
    const json &value = args.contains("theme") ? args.at("theme") : json(nullptr);
    // A missing theme and an explicit null mean the same: no theme of its own is set on the
    // window.
    if (value.is_null()) {
      return target.set_theme(std::nullopt);
    }
    const auto &name = value.get_ref<const std::string &>();
    if (name == "light") {
      return target.set_theme(platform::Theme::light);
    }
    if (name == "dark") {
      return target.set_theme(platform::Theme::dark);
    }
    return Error{"invalid argument `theme` for command window_set_theme: expected \"light\", "
                 "\"dark\" or null"};
  };

  const std::vector<Argument> color_argument{{"color", ArgumentType::array}};
  // NOLINTBEGIN(clang-analyzer-cplusplus.NewDeleteLeaks): the analyzer loses track of the
  // handlers copied out of the initializer list.
  return {
      {"window_start_dragging", Permission::permission_set,
       on_window(window, "window_start_dragging", drag)},
      {"window_set_title_bar_style",
       Permission::permission_set,
       on_window(window, "window_set_title_bar_style", title_bar),
       {{"style", ArgumentType::text}}},
      {"window_set_background_color", Permission::permission_set,
       on_window(
           window, "window_set_background_color",
           color_operation("window_set_background_color", &platform::Window::set_background_color)),
       color_argument},
      {"window_set_theme",
       Permission::permission_set,
       on_window(window, "window_set_theme", theme),
       {{"theme", ArgumentType::text_or_null, false}}},
      {"webview_set_background_color", Permission::permission_set,
       on_window(window, "webview_set_background_color",
                 color_operation("webview_set_background_color",
                                 &platform::Window::set_webview_background_color)),
       color_argument},
  };
}
// NOLINTEND(clang-analyzer-cplusplus.NewDeleteLeaks)

} // namespace inkvoyage::window
