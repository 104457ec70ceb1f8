#include "platform/app/fatal.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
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

namespace {

[[noreturn]] void terminate_handler() noexcept {
  const std::exception_ptr current = std::current_exception();
  if (!current) {
    fatal("unexpected failure");
  }
  try {
    std::rethrow_exception(current);
  } catch (const std::exception& error) {
    fatal(std::string("unexpected failure: ") + error.what());
  } catch (...) {
    fatal("unexpected failure");
  }
}

}  // namespace

void fail_fast_on_terminate() noexcept { std::set_terminate(&terminate_handler); }

}  // namespace platform
