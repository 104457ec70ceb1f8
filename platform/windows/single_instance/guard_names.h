// The names of the guard's Windows objects, formed from the application identifier.
#pragma once

#include <string>
#include <string_view>

namespace platform::windows::single_instance {

struct GuardNames {
  std::wstring mutex;         // the identifier and "-sim"
  std::wstring window_class;  // the identifier and "-sic"
  std::wstring window_title;  // the identifier and "-siw"
};

[[nodiscard]] GuardNames guard_names(std::string_view identifier);

}  // namespace platform::windows::single_instance
