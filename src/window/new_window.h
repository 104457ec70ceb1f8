// The new-window rule of every workspace window.
#pragma once

#include <string>

#include "platform/app/app_handle.h"
#include "platform/app/window_builder.h"

namespace korvana {

// The popup label for a value of the popup counter: "w" and the number.
[[nodiscard]] std::string popup_label(std::uint32_t number);

// A page's request for a window on `url`: "about" and "blob" are denied; a URL that is not
// in-app goes to open_externally and is denied; an in-app one gets a popup "w<n>" built on
// "about:blank" with the request's size and position, related to the asking window, into which
// the engine loads `url`. A popup that fails to build is denied and its number stays used. A URL
// that does not parse is denied.
[[nodiscard]] platform::NewWindowResponse on_new_window(
    const platform::AppHandle& app, const std::string& url,
    const platform::NewWindowFeatures& features);

}  // namespace korvana
