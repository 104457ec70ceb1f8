// Semantic Versioning 2.0.0 (https://semver.org/) versions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/app/result.h"

namespace platform {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;     // empty when none (text after "-")
  std::string build_metadata;  // empty when none (text after "+")

  friend bool operator==(const SemVer&, const SemVer&) = default;
};

// Parses "MAJOR.MINOR.PATCH[-PRERELEASE][+BUILD]" as the SemVer 2.0.0 grammar defines it.
[[nodiscard]] Result<SemVer> parse_semver(std::string_view text);

}  // namespace platform
