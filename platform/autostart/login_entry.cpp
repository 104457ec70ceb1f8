/*
 * Produces the text of an XDG autostart desktop entry and reads back whether an existing entry is
 * switched off. Writing quotes each Exec argument under the Exec rules, doubles '%' so no field
 * code is read, then applies the string-value escapes over the whole command line. Reading scans
 * the [Desktop Entry] group line by line for the two keys that disable an entry.
 */
#include "platform/autostart/login_entry.h"

#include <optional>

namespace platform::autostart {

namespace {

constexpr std::string_view kEntrySuffix = ".desktop";
constexpr std::string_view kMainGroup = "[Desktop Entry]";
constexpr std::string_view kHiddenKey = "Hidden";
constexpr std::string_view kGnomeEnabledKey = "X-GNOME-Autostart-enabled";

// Desktop Entry Specification, "The Exec key": characters that oblige an argument to be quoted.
constexpr std::string_view kReservedCharacters = " \t\n\"'\\><~|&;$*?#()`";
// Inside the quotes, these take a backslash.
constexpr std::string_view kEscapedInQuotes = "\"`$\\";

// The escapes of a value of type string, applied over the Exec quoting.
std::string escape_string_value(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      // Runs after the Exec quoting, so a reader undoes this layer first: the quoted argument a\b,
      // held as "a\\b", is written as "a\\\\b".
      case '\\': escaped += "\\\\"; break;
      case '\n': escaped += "\\n"; break;
      case '\t': escaped += "\\t"; break;
      case '\r': escaped += "\\r"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// Called last in quoted and alone for unquoted arguments, so '%' is doubled exactly once either
// way: 50% becomes 50%%.
std::string double_percent(std::string_view text) {
  std::string doubled;
  for (const char c : text) {
    doubled += c;
    if (c == '%') {
      doubled += '%';
    }
  }
  return doubled;
}

// Example: a$b becomes "a\$b". The percent step then runs over the whole quoted text; the added
// quotes and backslashes hold no '%'.
std::string quoted(std::string_view argument) {
  std::string text = "\"";
  for (const char c : argument) {
    if (kEscapedInQuotes.find(c) != std::string_view::npos) {
      text += '\\';
    }
    text += c;
  }
  text += '"';
  return double_percent(text);
}

std::string_view trim(std::string_view text) {
  // '\n' is absent because lines are split on it before trimming; '\r' is present so lines of a
  // CRLF file still match.
  constexpr std::string_view kBlank = " \t\r";
  const auto first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) {
    return {};
  }
  // find_last_not_of cannot miss here, as at least one non-blank character exists at first.
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

// The value of `key` in the main group (the last one given), or none.
std::optional<std::string_view> main_group_value(std::string_view text, std::string_view key) {
  // Overwritten on each match, so a key repeated in the group yields its last value. Lines before
  // any header are outside the main group.
  std::optional<std::string_view> value;
  bool in_main_group = false;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.starts_with('[')) {
      // Any header ends the main group; a later [Desktop Entry] header starts it again.
      in_main_group = line == kMainGroup;
      continue;
    }
    const auto equals = line.find('=');
    if (!in_main_group || line.starts_with('#') || equals == std::string_view::npos) {
      continue;
    }
    // Both sides of '=' are trimmed, so "Hidden = true" matches as well.
    if (trim(line.substr(0, equals)) == key) {
      value = trim(line.substr(equals + 1));
    }
  }
  return value;
}

}  // namespace

std::string entry_file_name(std::string_view entry_name) {
  return std::string(entry_name) + std::string(kEntrySuffix);
}

std::string quote_exec_argument(std::string_view argument) {
  // An empty argument is quoted so it still counts as an argument rather than vanishing from the
  // line.
  if (argument.empty() || argument.find_first_of(kReservedCharacters) != std::string_view::npos) {
    return quoted(argument);
  }
  return double_percent(argument);
}

std::string exec_command_line(const LoginStartEntry& entry) {
  std::string line = quoted(entry.program_path);
  for (const std::string& argument : entry.launch_args) {
    line += ' ';
    line += quote_exec_argument(argument);
  }
  return line;
}

std::string desktop_entry_text(const LoginStartEntry& entry) {
  return std::string(kMainGroup) +
         "\n"
         "Type=Application\n"
         "Version=1.5\n"
         "Name=" +
         escape_string_value(entry.entry_name) + "\nExec=" +
         escape_string_value(exec_command_line(entry)) + "\n";
}

// A missing key compares unequal, so an entry with neither key counts as enabled. Values must
// match exactly: "True" does not switch it off.
bool is_disabled_entry(std::string_view text) {
  return main_group_value(text, kHiddenKey) == "true" ||
         main_group_value(text, kGnomeEnabledKey) == "false";
}

}  // namespace platform::autostart
