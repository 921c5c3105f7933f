/*
 * Builds the application context from the build's constants and the caller's inputs, refusing when
 * the interface document or the icon is unusable. A separate function runs a task to its end on a
 * new thread with a chosen stack size. Both hand failures back as a Result, so the caller decides
 * how to end.
 */
#include "app/context.hpp"

#include <cstring>

#include <pthread.h>

#include "app_config.hpp"
#include "assets/asset_server.hpp"

namespace inkvoyage::app {

Result<AppContext> create_context(const ContextInputs &inputs) {
  AppContext context;
  context.product_name = config::product_name;
  context.version = config::version;
  context.identifier = config::identifier;
  context.origin = config::origin;
  context.trusted_origins = {inputs.dev_server ? config::dev_server_origin : config::origin};
  context.permissions = bridge::app_permission_set(inputs.test_build);
  context.files = inputs.files;

  if (!inputs.dev_server) {
    // The server is a temporary, but find returns a pointer into the caller's file span, so index
    // outlives it.
    const assets::EmbeddedFile *index = assets::AssetServer(inputs.files, {}).find("/index.html");
    if (index == nullptr) {
      return Error{"the interface document /index.html is not embedded"};
    }
    // The text is dropped: this trial makes a damaged document fail here rather than at the first
    // request.
    if (Result<std::string> document = assets::decompress(*index); !document.ok()) {
      return Error{document.error()};
    }
  }
  if (inputs.icon.rgba == nullptr || inputs.icon.width <= 0 || inputs.icon.height <= 0) {
    return Error{"the window icon is missing"};
  }

  platform::WindowConfig &window = context.main_window;
  window.label = "main";
  window.title = config::product_name;
  window.url = inputs.dev_server ? config::dev_server_url : std::string(config::origin) + "/";
  window.width = 1180;
  window.height = 780;
  window.min_width = 880;
  window.min_height = 560;
  window.resizable = true;
  window.decorations = true;
  // The content begins at the window's top edge, under the window buttons; the title is the
  // window's name for the system but is not drawn.
  window.title_bar_style = platform::TitleBarStyle::overlay;
  window.title_visible = false;
  window.icon = inputs.icon;
  return context;
}

namespace {

void *run_task(void *task) {
  (*static_cast<const std::function<void()> *>(task))();
  return nullptr;
}

} // namespace

Result<Unit> run_on_thread_with_stack(std::size_t stack_size, const std::function<void()> &task) {
  // The pthread calls return their error number instead of setting errno, so the code is passed
  // in.
  auto failure = [](int code) {
    return Error{std::string("unable to create thread with 8MiB stack: ") + std::strerror(code) +
                 " (os error " + std::to_string(code) + ")"};
  };
  pthread_attr_t attributes;
  if (const int code = pthread_attr_init(&attributes); code != 0) {
    return failure(code);
  }
  pthread_t thread;
  // A refused size leaves code non-zero, which skips the creation and still reaches the destroy
  // call below.
  int code = pthread_attr_setstacksize(&attributes, stack_size);
  if (code == 0) {
    code =
        pthread_create(&thread, &attributes, run_task, const_cast<std::function<void()> *>(&task));
  }
  pthread_attr_destroy(&attributes);
  if (code != 0) {
    return failure(code);
  }
  // The new thread reads task through the caller's address, so this function must not return
  // before that thread ends.
  pthread_join(thread, nullptr);
  return Unit{};
}

} // namespace inkvoyage::app
