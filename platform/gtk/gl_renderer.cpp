/*
 * Probes the graphics stack through libepoxy's EGL to choose the engine's acceleration.
 * decide_acceleration tries the environment variable first, then the EGL device list, which loads
 * no GL driver. Only then does it call probe_gl_renderer, which initialises the default display,
 * picks an ES2 pbuffer config, makes a 1×1 context current and reads GL_RENDERER. EglDisplay and
 * CurrentContext undo their steps in their destructors, so every early return terminates the
 * display and leaves no context current.
 */
#include "platform/gtk/gl_renderer.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <vector>

namespace platform::gtk {

namespace {

// An initialised EGL display, terminated when done so the engine later starts from a clean one.
class EglDisplay {
 public:
  EglDisplay() : display_(eglGetDisplay(EGL_DEFAULT_DISPLAY)) {
    // A display that fails to initialise is treated as none, so the destructor skips eglTerminate
    // and the probe reports no renderer.
    if (display_ != EGL_NO_DISPLAY && eglInitialize(display_, nullptr, nullptr) == EGL_FALSE) {
      display_ = EGL_NO_DISPLAY;
    }
  }
  ~EglDisplay() {
    if (display_ != EGL_NO_DISPLAY) {
      eglTerminate(display_);
    }
    // Releases this thread's EGL state even when no display was obtained.
    eglReleaseThread();
  }
  EglDisplay(const EglDisplay&) = delete;
  EglDisplay& operator=(const EglDisplay&) = delete;

  [[nodiscard]] EGLDisplay get() const { return display_; }

 private:
  EGLDisplay display_;
};

// A context and its 1 × 1 off-screen surface, current on this thread while held.
class CurrentContext {
 public:
  CurrentContext(EGLDisplay display, EGLConfig config) : display_(display) {
    constexpr std::array<EGLint, 5> kSurface = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    constexpr std::array<EGLint, 3> kContext = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    surface_ = eglCreatePbufferSurface(display, config, kSurface.data());
    context_ = eglCreateContext(display, config, EGL_NO_CONTEXT, kContext.data());
    // True only when both objects exist and binding them succeeded; the destructor unbinds first,
    // then frees whichever of the two was created.
    current_ = surface_ != EGL_NO_SURFACE && context_ != EGL_NO_CONTEXT &&
               eglMakeCurrent(display, surface_, surface_, context_) != EGL_FALSE;
  }
  ~CurrentContext() {
    if (current_) {
      eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (context_ != EGL_NO_CONTEXT) {
      eglDestroyContext(display_, context_);
    }
    if (surface_ != EGL_NO_SURFACE) {
      eglDestroySurface(display_, surface_);
    }
  }
  CurrentContext(const CurrentContext&) = delete;
  CurrentContext& operator=(const CurrentContext&) = delete;

  [[nodiscard]] bool current() const { return current_; }

 private:
  EGLDisplay display_;
  EGLSurface surface_ = EGL_NO_SURFACE;
  EGLContext context_ = EGL_NO_CONTEXT;
  bool current_ = false;
};

std::optional<EGLConfig> off_screen_config(EGLDisplay display) {
  constexpr std::array<EGLint, 5> kWanted = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                             EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint found = 0;
  // Asks for a single config; found stays 0 when the display has no ES2 pbuffer config.
  if (eglChooseConfig(display, kWanted.data(), &config, 1, &found) == EGL_FALSE || found < 1) {
    return std::nullopt;
  }
  return config;
}

}  // namespace

std::optional<std::string> probe_gl_renderer() {
  const EglDisplay display;
  // Selects OpenGL ES for this thread, to match the ES2 context made below.
  if (display.get() == EGL_NO_DISPLAY || eglBindAPI(EGL_OPENGL_ES_API) == EGL_FALSE) {
    return std::nullopt;
  }
  const auto config = off_screen_config(display.get());
  if (!config) {
    return std::nullopt;
  }
  const CurrentContext context(display.get(), *config);
  if (!context.current()) {
    return std::nullopt;
  }
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (renderer == nullptr) {
    return std::nullopt;
  }
  return std::string(renderer);
}

std::optional<std::vector<std::string>> egl_device_extensions() {
  if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_device_enumeration") ||
      !epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_device_query")) {
    return std::nullopt;
  }
  EGLint count = 0;
  // The first call only counts devices. The second fills the vector and may report fewer, so the
  // vector is shrunk to the count returned.
  if (eglQueryDevicesEXT(0, nullptr, &count) == EGL_FALSE || count < 0) {
    return std::nullopt;
  }
  std::vector<EGLDeviceEXT> devices(static_cast<std::size_t>(count));
  if (eglQueryDevicesEXT(count, devices.data(), &count) == EGL_FALSE) {
    return std::nullopt;
  }
  devices.resize(static_cast<std::size_t>(count));
  std::vector<std::string> extensions;
  for (EGLDeviceEXT device : devices) {
    const char* names = eglQueryDeviceStringEXT(device, EGL_EXTENSIONS);
    // A device with no extension string gets an empty entry, which names no software device, so
    // the list is not software-only.
    extensions.emplace_back(names == nullptr ? "" : names);
  }
  return extensions;
}

Acceleration decide_acceleration() {
  if (const auto chosen =
          acceleration_from_environment(std::getenv("WEBKIT_DISABLE_COMPOSITING_MODE"))) {
    return *chosen;
  }
  // Loading and starting a GL driver costs tens of milliseconds of the start; the device list
  // alone often settles it.
  if (const auto devices = egl_device_extensions()) {
    // No answer from the devices, as when any non-software device is listed, falls through to the
    // renderer probe.
    if (const auto chosen = acceleration_for_devices(*devices)) {
      return *chosen;
    }
  }
  // A failed probe gives nullopt, which acceleration_for_renderer maps to never.
  return acceleration_for_renderer(probe_gl_renderer());
}

}  // namespace platform::gtk
