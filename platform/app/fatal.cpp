#include "platform/app/fatal.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace platform {

void fatal(std::string_view message) noexcept {
  // One write, so the message is not interleaved with other output.
  std::string line(message);
  line.push_back('\n');
  std::fflush(stdout);
  std::size_t written = 0;
  while (written < line.size()) {
    const ssize_t n = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
    if (n <= 0) {
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  ::_exit(kFatalExitStatus);
}

}  // namespace platform
