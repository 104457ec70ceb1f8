// Deep links reaching the running shell: recorded in the launch record for the launcher page.
#pragma once

#include <string>
#include <vector>

#include "platform/app/app_handle.h"
#include "platform/url/url.h"

namespace korvana {

// Records a link of the product in `AppState.launch`: a server link sets `prefill` and clears
// `start`; a workspace link sets `start` under the active workspace (holding `launch`, then
// `active_workspace`). False for a link of another scheme, or when the active origin does not
// parse; true otherwise, also when no workspace is active and nothing is recorded.
bool handle_deep_link(const platform::AppHandle& app, const platform::url::Url& link);

// The listener of "deep-link://new-url": a JSON array of URL texts. When the payload is not such
// an array, or any text is no URL, the event is ignored. Every link is handled; when any was
// taken, "main" comes to the front on the plain launcher page.
void on_deep_link_event(const platform::AppHandle& app, const std::string& payload);

// The setup hook's deep-link step: the links of this start, then the listener for later ones.
void take_deep_links(const platform::AppHandle& app);

// The single-instance guard's callback: a second start's link (its intake decides), then "main"
// to the front. The working directory is not used.
void on_second_instance(platform::AppHandle app, const std::vector<std::string>& args,
                        const std::string& cwd);

}  // namespace korvana
