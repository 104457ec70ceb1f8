/*
 * Thin wrappers over the app handle plus an exact byte comparison with `kMainLabel`.
 */
#include "src/app/lifecycle.h"

namespace korvana {

bool is_main_label(std::string_view label) { return label == kMainLabel; }

void exit_app(const platform::AppHandle& app, int code) { app.exit(code); }

void restart_app(const platform::AppHandle& app) { app.restart(); }

}  // namespace korvana
