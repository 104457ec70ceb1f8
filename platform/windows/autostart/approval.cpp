#include "platform/windows/autostart/approval.h"

#include <algorithm>

namespace platform::windows::autostart {

namespace {
// The last 8 bytes are a time stamp of when the user disabled the entry, zero while enabled.
constexpr std::size_t kWithheldStampBytes = 8;
}  // namespace

bool record_approves(std::span<const std::uint8_t> record) {
  if (record.size() < kWithheldStampBytes) {
    return true;
  }
  return std::ranges::all_of(record.last(kWithheldStampBytes),
                             [](std::uint8_t byte) { return byte == 0; });
}

}  // namespace platform::windows::autostart
