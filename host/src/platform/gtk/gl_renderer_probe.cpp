#include "platform/gtk/gl_renderer_probe.hpp"

#include <cerrno>
#include <chrono>
#include <fstream>

#include <GLES2/gl2.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace inkvoyage::platform::gtk {
namespace {

constexpr auto answer_time = std::chrono::seconds(5);
constexpr std::size_t longest_answer = 512;

bool single_threaded() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Threads:", 0) == 0) {
      return std::stoi(line.substr(8)) == 1;
    }
  }
  return false;
}

// Runs in the child: a display on the device, a context without config or surface, its renderer.
std::string renderer_of(EGLDeviceEXT device) {
  auto platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (platform_display == nullptr) {
    return {};
  }
  EGLDisplay display = platform_display(EGL_PLATFORM_DEVICE_EXT, device, nullptr);
  EGLint major = 0;
  EGLint minor = 0;
  if (display == EGL_NO_DISPLAY || eglInitialize(display, &major, &minor) != EGL_TRUE ||
      eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE) {
    return {};
  }
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 2, EGL_NONE};
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  auto get_string = reinterpret_cast<PFNGLGETSTRINGPROC>(eglGetProcAddress("glGetString"));
  if (context == EGL_NO_CONTEXT || get_string == nullptr ||
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE) {
    return {};
  }
  const GLubyte *renderer = get_string(GL_RENDERER);
  return renderer != nullptr ? reinterpret_cast<const char *>(renderer) : "";
}

// Reads what the child writes until it closes its end, for at most `answer_time`.
std::optional<std::string> read_answer(int from) {
  const auto deadline = std::chrono::steady_clock::now() + answer_time;
  std::string answer;
  char buffer[256];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{from, POLLIN, 0};
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) == 0) {
      return std::nullopt;
    }
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return answer;
    }
    answer.append(buffer, static_cast<std::size_t>(got));
    if (answer.size() > longest_answer) {
      return std::nullopt;
    }
  }
}

} // namespace

std::optional<std::string> probe_gl_renderer(EGLDeviceEXT device) {
  if (!single_threaded()) {
    return std::nullopt;
  }
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
    return std::nullopt;
  }
  const pid_t child = fork();
  if (child < 0) {
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    return std::nullopt;
  }
  if (child == 0) {
    close(pipe_ends[0]);
    // A driver that cannot drive the device says so on standard error: not the user's business.
    const int nothing = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nothing >= 0) {
      dup2(nothing, STDERR_FILENO);
    }
    const std::string renderer = renderer_of(device);
    std::size_t written = 0;
    while (written < renderer.size()) {
      const ssize_t wrote =
          write(pipe_ends[1], renderer.data() + written, renderer.size() - written);
      if (wrote <= 0) {
        break;
      }
      written += static_cast<std::size_t>(wrote);
    }
    // No exit handlers: they belong to the app, not to this copy of it.
    _exit(0);
  }
  close(pipe_ends[1]);
  const std::optional<std::string> answer = read_answer(pipe_ends[0]);
  close(pipe_ends[0]);
  if (!answer) {
    kill(child, SIGKILL);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  const bool finished = answer && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return finished ? *answer : std::string{};
}

} // namespace inkvoyage::platform::gtk
