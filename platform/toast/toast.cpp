#include "platform/toast/toast.h"

#include <utility>

#include "platform/app/app_core.h"

namespace platform::toast {

Result<void> show_toast(const AppHandle& app, Toast toast) {
  return app.core()->runtime().show_toast(std::move(toast));
}

}  // namespace platform::toast
