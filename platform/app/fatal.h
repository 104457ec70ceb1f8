// The process's fail-fast: the message on the standard error stream, then an immediate exit.
#pragma once

#include <initializer_list>
#include <string_view>

namespace platform {

// Exit status of every fatal failure; no exit handler, clean-up or restart runs before it.
inline constexpr int kFatalExitStatus = 7;

[[noreturn]] void fatal(std::string_view message) noexcept;
// The same for a message given in parts (at most eight), written as one line; it allocates
// nothing, so it serves where memory may have run out.
[[noreturn]] void fatal_joined(std::initializer_list<std::string_view> parts) noexcept;

// Writes the parts (at most eight) as one line on the standard error stream, as fatal_joined
// does, and returns: for what the user must hear although the process goes on.
void write_error_line(std::initializer_list<std::string_view> parts) noexcept;

// Makes std::terminate (an exception nothing caught, on any thread) take the fail-fast above,
// with the exception's text, instead of aborting.
void fail_fast_on_terminate() noexcept;

}  // namespace platform
