// Capabilities: grants of permissions to pages, chosen by window, web view and page address.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform::acl {

// One grant. Permission identifiers without a prefix name permissions of the application's own
// manifest; "key:identifier" names one of the manifest `key`.
struct Capability {
  std::string identifier{};
  std::string description{};
  std::optional<std::vector<std::string>> remote_urls{};  // URL patterns of remote pages
  bool local = false;                                    // applies to the local asset origin
  std::vector<std::string> windows{};                      // window label patterns
  std::vector<std::string> webviews{};                     // web-view label patterns
  std::vector<std::string> permissions{};
  std::optional<std::vector<std::string>> platforms{};     // none: every platform

  friend bool operator==(const Capability&, const Capability&) = default;
};

// A capability added while the program runs has the same shape.
using RuntimeCapability = Capability;

}  // namespace platform::acl
