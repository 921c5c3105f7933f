#pragma once
// Owning pointers for GLib-style handles, so no error path needs its own unref.

#include <memory>
#include <string>

#include <glib-object.h>

namespace inkvoyage::platform::gtk {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object != nullptr) {
      g_object_unref(object);
    }
  }
};

template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};

using GString_ptr = std::unique_ptr<char, GFree>;

struct GErrorFree {
  void operator()(GError *error) const {
    if (error != nullptr) {
      g_error_free(error);
    }
  }
};

using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

/** The error's message, or `fallback` when there is none. */
inline std::string error_text(const GError *error, const char *fallback) {
  return error != nullptr && error->message != nullptr ? error->message : fallback;
}

} // namespace inkvoyage::platform::gtk
