// GTK's display connection, bounded in time.
#pragma once

namespace platform::gtk {

// gtk_init_check: true when the display opened. A display that takes the connection but does
// not answer within 10 s ends the process through the fail-fast with "cannot open the display":
// the toolkit's own wait has no limit and cannot be cut short.
[[nodiscard]] bool gtk_init_check_in_time();

}  // namespace platform::gtk
