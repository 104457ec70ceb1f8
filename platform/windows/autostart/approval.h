// The approval record Windows keeps beside each login-start value (Explorer's StartupApproved):
// the user's "enabled" switch in Task Manager and Settings.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace platform::windows::autostart {

// The record an enable writes: 02 and eleven 00 bytes.
inline constexpr std::array<std::uint8_t, 12> kApprovedRecord = {0x02};

// A record approves unless a byte among its last 8 is non-zero; a record shorter than 8 bytes
// approves.
[[nodiscard]] bool record_approves(std::span<const std::uint8_t> record);

}  // namespace platform::windows::autostart
