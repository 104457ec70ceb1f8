// A menu popped up at a point of the screen, for a tray host that asks the program to show its
// menu itself. This header names no GTK type.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::gtk {

struct PopupEntry {
  std::string text;  // shown as it is, without mnemonics; empty with `separator`
  bool separator = false;
  bool check = false;
  bool checked = false;
};

// Lives on the UI thread; the menu it shows goes with it.
class PopupMenu {
 public:
  PopupMenu();
  ~PopupMenu();
  PopupMenu(const PopupMenu&) = delete;
  PopupMenu& operator=(const PopupMenu&) = delete;

  // Replaces the menu shown before, if any. `on_choice` gets the index of the chosen entry.
  void show(const std::vector<PopupEntry>& entries, int x, int y,
            std::function<void(std::size_t index)> on_choice);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::gtk
