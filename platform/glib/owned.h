// Owning holders for GLib and GObject handles, shared by every part of the platform layer that
// calls GLib-based libraries.
#pragma once

#include <gio/gio.h>
#include <glib-object.h>

#include <memory>
#include <utility>

namespace platform::glib {

// Holds one reference to a GObject; a floating reference is sunk when taken.
template <class T>
class GObjectRef {
 public:
  GObjectRef() = default;
  // Takes over a full reference (the result of a *_new call), sinking a floating one.
  static GObjectRef adopt(T* object) {
    GObjectRef ref;
    if (object != nullptr && g_object_is_floating(object)) {
      g_object_ref_sink(object);
    }
    ref.object_ = object;
    return ref;
  }
  // Adds a reference of our own to an object someone else owns (a toplevel GtkWindow belongs
  // to GTK's window list, for instance).
  static GObjectRef retain(T* object) {
    GObjectRef ref;
    if (object != nullptr) {
      g_object_ref_sink(object);
    }
    ref.object_ = object;
    return ref;
  }
  GObjectRef(const GObjectRef& other) : object_(other.object_) {
    if (object_ != nullptr) {
      g_object_ref(object_);
    }
  }
  GObjectRef(GObjectRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectRef& operator=(GObjectRef other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~GObjectRef() {
    if (object_ != nullptr) {
      g_object_unref(object_);
    }
  }

  [[nodiscard]] T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

struct GErrorFree {
  void operator()(GError* error) const noexcept { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GFree {
  void operator()(gpointer data) const noexcept { g_free(data); }
};
using GCharsPtr = std::unique_ptr<gchar, GFree>;

struct GBytesUnref {
  void operator()(GBytes* bytes) const noexcept { g_bytes_unref(bytes); }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

struct GVariantUnref {
  void operator()(GVariant* value) const noexcept { g_variant_unref(value); }
};
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

struct GMainLoopUnref {
  void operator()(GMainLoop* loop) const noexcept { g_main_loop_unref(loop); }
};
using GMainLoopPtr = std::unique_ptr<GMainLoop, GMainLoopUnref>;

struct GDBusNodeInfoUnref {
  void operator()(GDBusNodeInfo* info) const noexcept { g_dbus_node_info_unref(info); }
};
using GDBusNodeInfoPtr = std::unique_ptr<GDBusNodeInfo, GDBusNodeInfoUnref>;

}  // namespace platform::glib
