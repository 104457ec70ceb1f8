// One hand-over on the unix socket: a frame of the payload's kind and its length (both 32-bit,
// little-endian) and the payload, answered by one byte once the first instance has handled it.
// Decoding is a pure function over the bytes received so far.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace platform::single_instance {

inline constexpr std::size_t kFrameHeaderBytes = 8;
// Covers the largest command line Linux passes: execve takes at most 6 MiB of argument and
// environment text (3/4 of the kernel's 8 MiB stack default, however high the stack limit),
// and writing it as valid UTF-8 turns each invalid byte into 3; 1 MiB more holds the working
// directory. A larger length is refused before anything is kept.
inline constexpr std::uint32_t kMaxPayloadBytes = ((3U * 6U) + 1U) * 1024U * 1024U;
// The first instance's answer, sent after the second-instance callback ran (or at once for a
// kind it ignores).
inline constexpr char kHandOverAnswer = '\1';

struct Frame {
  std::uint32_t kind = 0;
  std::string_view payload;  // a view into the bytes given to read_frame
};
// More bytes are needed: `needed` is the total known so far (the header, then the whole frame).
struct FrameIncomplete {
  std::size_t needed = 0;
};
struct FrameRejected {
  std::string reason;
};
using FrameRead = std::variant<FrameIncomplete, Frame, FrameRejected>;

[[nodiscard]] std::string encode_frame(std::uint32_t kind, std::string_view payload);

// Reads the frame at the start of `bytes`; bytes after it are not looked at. Never reads past
// the frame its header announces.
[[nodiscard]] FrameRead read_frame(std::string_view bytes);

}  // namespace platform::single_instance
