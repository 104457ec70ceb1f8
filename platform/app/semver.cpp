/*
 * Parses a version string by cutting its suffixes off from the right. Everything after the first
 * "+" becomes the build metadata. Everything after the first "-" in what remains becomes the
 * pre-release. The rest must be exactly three dot-separated numbers. Each part is checked by the
 * helpers below, and the first failing check's message becomes the error, so a SemVer is returned
 * only when every part passed.
 */
#include "platform/app/semver.h"

#include <algorithm>
#include <charconv>
#include <ranges>

namespace platform {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view text) { return std::ranges::all_of(text, is_digit); }

// <numeric identifier>: "0", or digits without a leading zero.
Result<std::uint64_t> parse_number(std::string_view text, std::string_view what) {
  // all_of is true for an empty view, so emptiness is rejected separately; "1..2" gives an empty
  // minor version.
  if (text.empty() || !all_digits(text)) {
    return std::unexpected(std::string(what) + " is not a number");
  }
  // "0" passes, "01" does not.
  if (text.size() > 1 && text.front() == '0') {
    return std::unexpected(std::string(what) + " has a leading zero");
  }
  std::uint64_t value = 0;
  // The digits are already checked, so from_chars can only fail on overflow;
  // "18446744073709551616" is one past the uint64 maximum and gives "too large".
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) {
    return std::unexpected(std::string(what) + " is too large");
  }
  return value;
}

// Dot-separated, non-empty identifiers of [0-9A-Za-z-]; numeric pre-release ones have no
// leading zero.
Result<void> check_identifiers(std::string_view text, bool numeric_without_leading_zero,
                               std::string_view what) {
  // Catches a trailing separator such as "1.0.0-" or "1.0.0+", which leaves empty text here.
  if (text.empty()) {
    return std::unexpected(std::string(what) + " is empty");
  }
  // Parts are split at each ".", so "a..b" and "a." produce an empty part that is rejected below.
  for (const auto part : std::views::split(text, '.')) {
    const std::string_view id(part.begin(), part.end());
    if (id.empty() || !std::ranges::all_of(id, is_identifier_char)) {
      return std::unexpected(std::string(what) + " has an invalid identifier");
    }
    // Only all-digit identifiers count as numeric: "0a" passes and "01" fails. Build metadata
    // passes false, so "+01" is accepted.
    if (numeric_without_leading_zero && id.size() > 1 && id.front() == '0' && all_digits(id)) {
      return std::unexpected(std::string(what) + " has a numeric identifier with a leading zero");
    }
  }
  return {};
}

}  // namespace

Result<SemVer> parse_semver(std::string_view text) {
  SemVer version;
  // "+" is cut first because build metadata may contain "-": in "1.0.0+b-1" the hyphen belongs to
  // the metadata, not to a pre-release.
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    version.build_metadata = std::string(text.substr(plus + 1));
    if (auto ok = check_identifiers(version.build_metadata, false, "build metadata"); !ok) {
      return std::unexpected(ok.error());
    }
    text = text.substr(0, plus);
  }
  // The first hyphen starts the pre-release, which may contain more hyphens: "1.0.0-rc-1" gives
  // "rc-1".
  if (const auto hyphen = text.find('-'); hyphen != std::string_view::npos) {
    version.pre_release = std::string(text.substr(hyphen + 1));
    if (auto ok = check_identifiers(version.pre_release, true, "pre-release"); !ok) {
      return std::unexpected(ok.error());
    }
    text = text.substr(0, hyphen);
  }
  std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
  constexpr std::string_view names[] = {"major version", "minor version", "patch version"};
  std::size_t index = 0;
  for (const auto part : std::views::split(text, '.')) {
    if (index == std::size(fields)) {
      return std::unexpected(std::string("too many version numbers"));
    }
    auto number = parse_number(std::string_view(part.begin(), part.end()), names[index]);
    if (!number) {
      return std::unexpected(number.error());
    }
    *fields[index++] = *number;
  }
  // "1.2" stops with index 2.
  if (index != std::size(fields)) {
    return std::unexpected(std::string("expected major.minor.patch"));
  }
  return version;
}

}  // namespace platform
