/*
 * Hands the toast and its answer callback, unchanged, to the application runtime's show_toast.
 */
#include "platform/toast/toast.h"

#include <utility>

#include "platform/app/app_core.h"

namespace platform::toast {

void show_toast(const AppHandle& app, Toast toast, Shown shown) {
  app.core()->runtime().show_toast(std::move(toast), std::move(shown));
}

}  // namespace platform::toast
