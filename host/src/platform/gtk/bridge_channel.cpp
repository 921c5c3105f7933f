/*
 * Injects the page scripts into a content manager and answers what they post back. A message goes
 * through `on_script_message`, which checks its shape and hands both texts to the delivery given
 * to `connect_bridge`, together with a closure that later turns the result into a JavaScript value
 * or an error. Bridge scripts and the handler meet through one shared world name, and the delivery
 * belongs to the signal connection.
 */
#include "platform/gtk/bridge_channel.hpp"

#include <memory>
#include <optional>
#include <utility>

#include "platform/gtk/gobject_ptr.hpp"

namespace inkvoyage::platform::gtk {

namespace {

// The bridge scripts and the handler's registration both use this name; if they differed, the
// scripts would run in a world where the handler does not exist.
constexpr const char *bridge_world = "inkvoyage-bridge";

// Holds its own references to the reply and its JavaScript context, so an answer may come after
// the signal handler has returned.
struct PendingScriptReply {
  WebKitScriptMessageReply *reply;
  JSCContext *context;
};

// A bridge message from the relay: {origin, message}, both texts.
gboolean on_script_message(WebKitUserContentManager *, JSCValue *value,
                           WebKitScriptMessageReply *reply, gpointer data) {
  const auto &deliver = *static_cast<BridgeDelivery *>(data);
  // Accepts real strings without converting: a missing property or the number 5 gives nothing,
  // while an empty string counts as present.
  auto text_property = [value](const char *name) -> std::optional<std::string> {
    if (!jsc_value_is_object(value)) {
      return std::nullopt;
    }
    GObjectPtr<JSCValue> property(jsc_value_object_get_property(value, name));
    if (!property || !jsc_value_is_string(property.get())) {
      return std::nullopt;
    }
    GString_ptr text(jsc_value_to_string(property.get()));
    return std::string(text ? text.get() : "");
  };
  std::optional<std::string> origin = text_property("origin");
  std::optional<std::string> message = text_property("message");
  if (!origin || !message) {
    webkit_script_message_reply_return_error_message(reply, "bridge message refused: malformed");
    return TRUE;
  }
  // Shared because `std::function` needs a copyable closure; the two references are dropped when
  // its last copy goes.
  auto pending = std::shared_ptr<PendingScriptReply>(
      new PendingScriptReply{webkit_script_message_reply_ref(reply),
                             JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))},
      [](PendingScriptReply *held) {
        webkit_script_message_reply_unref(held->reply);
        g_object_unref(held->context);
        delete held;
      });
  deliver(std::move(*origin), std::move(*message), [pending](Result<std::string> result) {
    if (!result.ok()) {
      webkit_script_message_reply_return_error_message(pending->reply, result.error().c_str());
      return;
    }
    // The result must be JSON text: "done" with its quotes parses, the bare word done ends in the
    // error below.
    GObjectPtr<JSCValue> answer(jsc_value_new_from_json(pending->context, result->c_str()));
    if (!answer) {
      webkit_script_message_reply_return_error_message(pending->reply,
                                                       "the answer is not valid JSON");
      return;
    }
    webkit_script_message_reply_return_value(pending->reply, answer.get());
  });
  return TRUE;
}

} // namespace

void add_page_scripts(WebKitUserContentManager *content, const std::vector<UserScript> &scripts) {
  for (const UserScript &script : scripts) {
    // WebKitGTK limits a script to frames by URL patterns: every address of each origin.
    std::vector<std::string> patterns;
    patterns.reserve(script.origins.size());
    for (const std::string &origin : script.origins) {
      patterns.push_back(origin + "/*");
    }
    std::vector<const char *> allow;
    allow.reserve(patterns.size() + 1);
    for (const std::string &pattern : patterns) {
      allow.push_back(pattern.c_str());
    }
    allow.push_back(nullptr);
    // No origins means a null list, which WebKit takes as every address. The pointers in `allow`
    // reach into `patterns`, which must stay unchanged until the script is made.
    const char *const *allow_list = patterns.empty() ? nullptr : allow.data();
    WebKitUserScript *user_script =
        script.world == ScriptWorld::bridge
            ? webkit_user_script_new_for_world(
                  script.source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, bridge_world, allow_list, nullptr)
            : webkit_user_script_new(script.source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list,
                                     nullptr);
    webkit_user_content_manager_add_script(content, user_script);
    webkit_user_script_unref(user_script);
  }
}

Result<Unit> connect_bridge(WebKitUserContentManager *content, const std::string &handler_name,
                            BridgeDelivery deliver) {
  const std::string signal = "script-message-with-reply-received::" + handler_name;
  // The delivery lives as long as the content manager's connection to it.
  g_signal_connect_data(
      content, signal.c_str(), G_CALLBACK(on_script_message),
      new BridgeDelivery(std::move(deliver)),
      [](gpointer data, GClosure *) { delete static_cast<BridgeDelivery *>(data); },
      GConnectFlags{});
  // Registered after the signal is connected, so that a message posted straight away already finds
  // its listener.
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(
          content, handler_name.c_str(), bridge_world)) {
    return Error{"cannot register the bridge's message handler"};
  }
  return Unit{};
}

} // namespace inkvoyage::platform::gtk
