/*
 * Carries product deep links into AppState.launch for the launcher page. Links arrive three ways.
 * The links of this start come through take_deep_links, and later ones arrive as "new-url" event
 * payloads parsed by links_of. A second start's arguments go to the platform's deep-link intake
 * through on_second_instance. handle_deep_link does the recording under the launch lock and leaves
 * the meaning of each link to the pure functions of link_effect.
 */
#include "src/deep_link/handle_deep_link.h"

#include <optional>
#include <variant>

#include <nlohmann/json.hpp>

#include "platform/deep_link/deep_link.h"
#include "src/app/app_state.h"
#include "src/app/main_window.h"
#include "src/deep_link/link_effect.h"

namespace korvana {

namespace {

// The links of an event's payload; none when any part of it is unusable.
std::optional<std::vector<platform::url::Url>> links_of(const std::string& payload) {
  // Without exceptions, bad JSON yields a discarded value, which is not an array and so ends here.
  const auto texts = nlohmann::json::parse(payload, nullptr, /*allow_exceptions=*/false);
  if (!texts.is_array()) {
    return std::nullopt;
  }
  std::vector<platform::url::Url> links;
  for (const auto& text : texts) {
    if (!text.is_string()) {
      return std::nullopt;
    }
    auto link = platform::url::Url::parse(text.get_ref<const std::string&>());
    if (!link) {
      return std::nullopt;
    }
    links.push_back(std::move(*link));
  }
  return links;
}

}  // namespace

bool handle_deep_link(const platform::AppHandle& app, const platform::url::Url& link) {
  if (!is_product_link(link)) {
    return false;
  }
  AppState& state = app.state<AppState>();
  // Held until return, so the choice between prefill and start and its write happen as one step
  // for anyone reading the record.
  auto launch = state.launch.lock();
  if (auto prefill = server_link_prefill(link)) {
    launch->prefill = std::move(*prefill);
    // An earlier workspace link's start is not kept alongside the new address.
    launch->start.reset();
    return true;
  }
  // The one place that holds two locks: launch first, then the active workspace.
  auto active = state.active_workspace.lock();
  const LinkEffect effect = workspace_link_effect(link, *active);
  if (const auto* start = std::get_if<LinkStart>(&effect)) {
    launch->start = start->start;
  }
  return !std::holds_alternative<LinkIgnored>(effect);
}

void on_deep_link_event(const platform::AppHandle& app, const std::string& payload) {
  const auto links = links_of(payload);
  if (!links) {
    return;
  }
  bool taken = false;
  for (const platform::url::Url& link : *links) {
    // handle_deep_link comes before `|| taken` so every link is still recorded after one has been
    // taken.
    taken = handle_deep_link(app, link) || taken;
  }
  if (!taken) {
    return;
  }
  if (auto window = show_main_window(app)) {
    // A lost navigation is only a convenience, but then no new page comes to take the record.
    app.state<AppState>().launcher_reload_pending =
        window->navigate(launcher_url("").href()).has_value();
  }
}

void take_deep_links(const platform::AppHandle& app) {
  if (const auto links = platform::deep_link::deep_link_current(app)) {
    for (const platform::url::Url& link : *links) {
      (void)handle_deep_link(app, link);
    }
  }
  app.listen_event(std::string(platform::deep_link::kNewUrlEvent),
                   [app](const std::string& payload) { on_deep_link_event(app, payload); });
}

void on_second_instance(platform::AppHandle app, const std::vector<std::string>& args,
                        const std::string& /*cwd*/) {
  platform::deep_link::deep_link_forward_args(app, args);
  (void)show_main_window(app);
}

}  // namespace korvana
