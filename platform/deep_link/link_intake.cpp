/*
 * Decides whether a command line carries a deep link, and reads the allowed schemes from the
 * configuration. configured_schemes takes the list from desktop.schemes. intake_link accepts only
 * a program path plus one argument that is valid UTF-8, parses as a URL and has a listed scheme.
 * new_url_payload wraps the link's serialisation in a one-element JSON array.
 */
#include "platform/deep_link/link_intake.h"

#include <algorithm>

#include "platform/url/utf8.h"

namespace platform::deep_link {

namespace {

// The program path and the link.
constexpr std::size_t kLinkCommandLineLength = 2;

}  // namespace

Result<std::vector<std::string>> configured_schemes(const nlohmann::json& config) {
  // A null configuration is not an error: it yields an empty list, and with no schemes intake_link
  // accepts no link.
  if (config.is_null()) {
    return std::vector<std::string>{};
  }
  const auto desktop = config.find("desktop");
  if (!config.is_object() || desktop == config.end() || !desktop->is_object()) {
    return std::unexpected(std::string("the configuration has no \"desktop\" object"));
  }
  const auto listed = desktop->find("schemes");
  if (listed == desktop->end() || !listed->is_array() ||
      !std::ranges::all_of(*listed, [](const nlohmann::json& s) { return s.is_string(); })) {
    return std::unexpected(std::string("the \"schemes\" of the configuration are not a list of texts"));
  }
  return listed->get<std::vector<std::string>>();
}

std::optional<url::Url> intake_link(const std::vector<std::string>& schemes,
                                    std::span<const std::string> args) {
  // ["app", "x:y", "--minimized"] has three entries, so it carries no link.
  if (args.size() != kLinkCommandLineLength) {
    return std::nullopt;
  }
  const std::string& candidate = args[1];
  if (!url::detail::is_valid_utf8(candidate)) {
    return std::nullopt;
  }
  auto link = url::Url::parse(candidate);
  // A link whose scheme is not in the list is refused, so an empty list refuses every link.
  if (!link || std::ranges::find(schemes, link->scheme()) == schemes.end()) {
    return std::nullopt;
  }
  return std::move(*link);
}

std::string new_url_payload(const url::Url& link) {
  return nlohmann::json::array({link.href()}).dump();
}

}  // namespace platform::deep_link
