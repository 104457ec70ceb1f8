// The titles a web view's pages set, out of what the engine reports. Free of GTK types, so the
// rule is tested without a display.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform::gtk {

// The engine clears the title when each new page commits, before the page could set one, and
// reports the page's own title only some time later, after the load may have finished. That
// blank is no title of the page's: it is held, and once the load has finished, or has gone on
// for a while (a page whose load never ends), the page itself is asked for its title; the blank
// is handed on only when the page has none. So a new page with the same title as the one before
// changes nothing.
class PageTitle {
 public:
  // Which load an answer of the page's belongs to.
  using Load = std::uint64_t;

  void load_started();
  // The title to hand on for a title the engine reports, if any.
  [[nodiscard]] std::optional<std::string> reported(std::string title);
  // While a load goes on and holds the blank: that load, whose page is to be asked for its
  // title once the hold has lasted too long.
  [[nodiscard]] std::optional<Load> holding() const;
  // When the blank is still held: the load whose page is to be asked for its title.
  [[nodiscard]] std::optional<Load> load_finished();
  // The title to hand on once the page of `load` said what its title is, if any.
  [[nodiscard]] std::optional<std::string> page_answered(Load load, const std::string& title);

 private:
  Load load_ = 0;
  bool loading_ = false;
  bool blank_held_ = false;
};

}  // namespace platform::gtk
