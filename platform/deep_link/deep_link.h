// Deep-link intake: links of the configured schemes given at start or handed over later.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/app_handle.h"
#include "platform/app/facility.h"
#include "platform/url/url.h"

namespace platform::deep_link {

inline constexpr const char* kFacilityName = "deep-link";
// Emitted to every listener with the payload of new_url_payload.
inline constexpr std::string_view kNewUrlEvent = "deep-link://new-url";

// The facility's state, registered with the shell at its initialisation.
struct LinkIntakeState {
  explicit LinkIntakeState(std::vector<std::string> configured) : schemes(std::move(configured)) {}

  const std::vector<std::string> schemes;
  std::mutex mutex;
  // None until a link is taken in; then the last link taken in, alone.
  std::optional<std::vector<url::Url>> current_links;
};

// Reads its schemes from the context's "deep-link" configuration ({"desktop": {"schemes": [...]}})
// and takes in the link of this process's own command line.
[[nodiscard]] Facility make_facility();

// A copy of the current links. Without the facility the process ends (fatal).
[[nodiscard]] std::optional<std::vector<url::Url>> deep_link_current(const AppHandle& app);

// Applies the intake rule to a second start's arguments (program path first); a link taken in
// becomes the current link and is announced through kNewUrlEvent before this returns.
void deep_link_forward_args(const AppHandle& app, const std::vector<std::string>& args);

}  // namespace platform::deep_link
