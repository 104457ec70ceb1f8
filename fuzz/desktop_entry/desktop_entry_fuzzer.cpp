// Any text as an autostart entry written by someone else: reading whether it is switched off
// must not fail, and a later "Hidden=true" in the main group always switches it off. Any bytes
// as the program's path and the entry's name: the entry we write must read back, by a second
// reading of the Desktop Entry rules (string escapes, then Exec quoting, then "%%"), as exactly
// that program with "--minimized", under exactly that name, and never as switched off.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/autostart/login_entry.h"

namespace {

constexpr std::string_view kMinimized = "--minimized";

// The escapes of a value of type string.
std::optional<std::string> unescape_string(std::string_view value) {
  std::string text;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      text += value[i];
      continue;
    }
    if (++i == value.size()) {
      return std::nullopt;
    }
    switch (value[i]) {
      case 's': text += ' '; break;
      case 'n': text += '\n'; break;
      case 't': text += '\t'; break;
      case 'r': text += '\r'; break;
      case '\\': text += '\\'; break;
      default: return std::nullopt;
    }
  }
  return text;
}

// The Exec key's arguments: blank-separated, whole-quoted with '"', where a backslash keeps the
// next of '"', '`', '$', '\'; then "%%" is a literal '%'.
std::optional<std::vector<std::string>> exec_arguments(std::string_view line) {
  std::vector<std::string> arguments;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    std::string raw;
    if (line[i] == '"') {
      for (++i;; ++i) {
        if (i == line.size()) {
          return std::nullopt;
        }
        if (line[i] == '"') {
          ++i;
          break;
        }
        if (line[i] == '\\') {
          if (i + 1 == line.size() || std::string_view("\"`$\\").find(line[i + 1]) ==
                                          std::string_view::npos) {
            return std::nullopt;
          }
          ++i;
        }
        raw += line[i];
      }
    } else {
      for (; i < line.size() && line[i] != ' '; ++i) {
        raw += line[i];
      }
    }
    std::string argument;
    for (std::size_t k = 0; k < raw.size(); ++k) {
      if (raw[k] == '%') {
        if (k + 1 == raw.size() || raw[k + 1] != '%') {
          return std::nullopt;  // a field code: none may come out of our own values
        }
        ++k;
      }
      argument += raw[k];
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

std::optional<std::string_view> value_of(std::string_view text, std::string_view key) {
  const std::string prefix = "\n" + std::string(key) + "=";
  const auto at = text.find(prefix);
  if (at == std::string_view::npos) {
    return std::nullopt;
  }
  const auto start = at + prefix.size();
  return text.substr(start, text.find('\n', start) - start);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  (void)platform::autostart::is_disabled_entry(input);
  if (!platform::autostart::is_disabled_entry(input + "\n[Desktop Entry]\nHidden=true\n")) {
    std::abort();
  }

  if (input.find('\0') != std::string::npos) {
    return 0;  // no path or name holds a NUL
  }
  const platform::autostart::LoginStartEntry entry{
      .entry_name = input, .program_path = input, .launch_args = {std::string(kMinimized)}};
  const std::string text = platform::autostart::desktop_entry_text(entry);
  if (platform::autostart::is_disabled_entry(text)) {
    std::abort();
  }
  const auto name = value_of(text, "Name");
  const auto exec = value_of(text, "Exec");
  if (!name || !exec || unescape_string(*name) != input) {
    std::abort();
  }
  const auto line = unescape_string(*exec);
  const auto arguments = line ? exec_arguments(*line) : std::nullopt;
  if (!arguments || *arguments != std::vector<std::string>{input, std::string(kMinimized)}) {
    std::abort();
  }
  return 0;
}
