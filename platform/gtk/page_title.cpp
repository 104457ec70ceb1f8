#include "platform/gtk/page_title.h"

#include <utility>

namespace platform::gtk {

void PageTitle::load_started() {
  ++load_;
  loading_ = true;
}

std::optional<std::string> PageTitle::reported(std::string title) {
  blank_held_ = loading_ && title.empty();
  if (blank_held_) {
    return std::nullopt;
  }
  return title;
}

std::optional<PageTitle::Load> PageTitle::holding() const {
  if (!loading_ || !blank_held_) {
    return std::nullopt;
  }
  return load_;
}

std::optional<PageTitle::Load> PageTitle::load_finished() {
  loading_ = false;
  if (!blank_held_) {
    return std::nullopt;
  }
  return load_;
}

std::optional<std::string> PageTitle::page_answered(Load load, const std::string& title) {
  // An answer about an earlier page says nothing about the one shown now.
  if (load != load_ || !std::exchange(blank_held_, false)) {
    return std::nullopt;
  }
  // A page with a title of its own: the engine reports it in its time.
  if (!title.empty()) {
    return std::nullopt;
  }
  return std::string();
}

}  // namespace platform::gtk
