// Prints the GL renderer the probe found ("none" without one), the EGL devices' extensions and the
// policy chosen, one a line, for test_gl_renderer.py.
#include <cstdio>
#include <string>

#include "platform/gtk/gl_renderer.h"

int main() {
  const auto renderer = platform::gtk::probe_gl_renderer();
  std::printf("renderer %s\n", renderer ? renderer->c_str() : "none");
  if (const auto devices = platform::gtk::egl_device_extensions()) {
    for (const std::string& extensions : *devices) {
      std::printf("device %s\n", extensions.c_str());
    }
  }
  const bool never = platform::gtk::decide_acceleration() == platform::gtk::Acceleration::never;
  std::printf("policy %s\n", never ? "never" : "default");
  return 0;
}
