/*
 * Turns the platform's configuration directory, when it resolves, into the optional path the
 * settings store expects.
 */
#include "src/setup/config_folder.h"

namespace korvana {

std::optional<std::filesystem::path> config_folder(const platform::AppHandle& app) {
  auto folder = app.config_dir();
  if (!folder) {
    return std::nullopt;
  }
  return std::move(*folder);
}

}  // namespace korvana
