// Prints the GL renderer the probe found ("none" without one) and the policy chosen, one a line,
// for test_gl_renderer.py.
#include <cstdio>

#include "platform/gtk/gl_renderer.h"

int main() {
  const auto renderer = platform::gtk::probe_gl_renderer();
  std::printf("renderer %s\n", renderer ? renderer->c_str() : "none");
  const bool never = platform::gtk::decide_acceleration() == platform::gtk::Acceleration::never;
  std::printf("policy %s\n", never ? "never" : "default");
  return 0;
}
