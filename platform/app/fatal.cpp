#include "platform/app/fatal.h"

#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <span>
#include <exception>

namespace platform {

namespace {

constexpr std::size_t kMaxParts = 8;
constexpr std::string_view kLineEnd = "\n";

// Writes what `pieces` hold in as few writes as the stream takes, one where it can, so the
// line is not interleaved with other output.
void write_all(std::span<iovec> pieces) noexcept {
  while (!pieces.empty()) {
    const ssize_t n = ::writev(STDERR_FILENO, pieces.data(), static_cast<int>(pieces.size()));
    if (n <= 0) {
      return;
    }
    auto left = static_cast<std::size_t>(n);
    while (!pieces.empty() && left >= pieces.front().iov_len) {
      left -= pieces.front().iov_len;
      pieces = pieces.subspan(1);
    }
    if (!pieces.empty()) {
      pieces.front().iov_base = static_cast<char*>(pieces.front().iov_base) + left;
      pieces.front().iov_len -= left;
    }
  }
}

iovec piece(std::string_view text) noexcept {
  return iovec{const_cast<char*>(text.data()), text.size()};
}

[[noreturn]] void terminate_handler() noexcept {
  const std::exception_ptr current = std::current_exception();
  if (!current) {
    fatal("unexpected failure");
  }
  try {
    std::rethrow_exception(current);
  } catch (const std::exception& error) {
    fatal_joined({"unexpected failure: ", error.what()});
  } catch (...) {
    fatal("unexpected failure");
  }
}

}  // namespace

void fatal(std::string_view message) noexcept { fatal_joined({message}); }

void fatal_joined(std::initializer_list<std::string_view> parts) noexcept {
  std::fflush(stdout);
  write_error_line(parts);
  ::_exit(kFatalExitStatus);
}

void write_error_line(std::initializer_list<std::string_view> parts) noexcept {
  // Nothing here allocates: this also serves a process whose memory ran out.
  std::array<iovec, kMaxParts + 1> pieces{};
  std::size_t count = 0;
  for (const std::string_view part : parts) {
    if (count == kMaxParts) {
      break;
    }
    pieces[count++] = piece(part);
  }
  pieces[count++] = piece(kLineEnd);
  write_all(std::span(pieces.data(), count));
}

void fail_fast_on_terminate() noexcept { std::set_terminate(&terminate_handler); }

}  // namespace platform
