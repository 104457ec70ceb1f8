// Loading of the web-platform-tests URL data files.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace korvana::url_test {

// The folder holding the data files, given by the build.
[[nodiscard]] std::filesystem::path wpt_dir();

// Reads one data file. JavaScript strings there may hold lone surrogates, which JSON readers
// refuse; the URL API turns each into U+FFFD before parsing, so the reader does the same.
[[nodiscard]] std::expected<nlohmann::json, std::string> load_wpt_file(const std::string& name);

// Exposed for its own test.
[[nodiscard]] std::string replace_lone_surrogate_escapes(const std::string& json_text);

}  // namespace korvana::url_test
