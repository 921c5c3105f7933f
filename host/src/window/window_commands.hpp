#pragma once
// The window and web-view operations the interface may ask of its own window.

#include <functional>
#include <vector>

#include "bridge/command.hpp"
#include "platform/platform.hpp"

namespace inkvoyage::window {

/** Finds the window a command acts on; nullptr before it exists. */
using WindowLookup = std::function<platform::Window *()>;

Result<platform::Rgba> parse_color(const nlohmann::json &value, const std::string &command);

std::vector<Command> commands(const WindowLookup &window);

} // namespace inkvoyage::window
