#include "platform/gtk/display_deadline.h"

#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>

#include "platform/app/fatal.h"

namespace platform::gtk {

namespace {

constexpr unsigned kDisplayAnswerLimitSeconds = 10;

constexpr char kHungDisplayMessage[] = "cannot open the display\n";

// Runs as a signal handler, so it keeps to async-signal-safe calls: the fail-fast's message and
// exit, written out here.
void display_hung_cb(int) noexcept {
  if (::write(STDERR_FILENO, kHungDisplayMessage, sizeof kHungDisplayMessage - 1) < 0) {
    // A standard error stream that takes no message leaves nothing more to do.
  }
  ::_exit(kFatalExitStatus);
}

// Arms SIGALRM while it lives; the earlier handler is back afterwards.
class DisplayDeadline {
 public:
  DisplayDeadline() {
    struct sigaction action {};
    action.sa_handler = &display_hung_cb;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGALRM, &action, &previous_);
    ::alarm(kDisplayAnswerLimitSeconds);
  }
  ~DisplayDeadline() {
    ::alarm(0);
    ::sigaction(SIGALRM, &previous_, nullptr);
  }
  DisplayDeadline(const DisplayDeadline&) = delete;
  DisplayDeadline& operator=(const DisplayDeadline&) = delete;

 private:
  struct sigaction previous_ {};
};

}  // namespace

bool gtk_init_check_in_time() {
  const DisplayDeadline deadline;
  return gtk_init_check(nullptr, nullptr) != FALSE;
}

}  // namespace platform::gtk
