// The login-start entry and the rules of its XDG autostart form (freedesktop.org Desktop Entry
// and Desktop Application Autostart specifications). Plain C++, no toolkit.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::autostart {

// Fixed when the facility starts; the program keeps no other copy of the login-start state.
struct LoginStartEntry {
  std::string entry_name;    // the package name; names the entry and its file
  std::string program_path;  // the running executable
  std::vector<std::string> launch_args;

  friend bool operator==(const LoginStartEntry&, const LoginStartEntry&) = default;
};

// The entry's file in an autostart folder: the name followed by ".desktop".
[[nodiscard]] std::string entry_file_name(std::string_view entry_name);

// One argument of an Exec value: in double quotes, with '"', '`', '$' and '\' escaped, when it
// holds a reserved character or is empty; as it is otherwise. '%' is doubled either way.
[[nodiscard]] std::string quote_exec_argument(std::string_view argument);

// The Exec command line: the program path, always quoted (a path with spaces would otherwise
// split into a different program and arguments), then the arguments.
[[nodiscard]] std::string exec_command_line(const LoginStartEntry& entry);

// The whole desktop entry file.
[[nodiscard]] std::string desktop_entry_text(const LoginStartEntry& entry);

// Whether an entry's text switches it off: "Hidden=true" (the autostart specification's way to
// withdraw an entry) or "X-GNOME-Autostart-enabled=false" (the desktop settings' switch), in the
// [Desktop Entry] group.
[[nodiscard]] bool is_disabled_entry(std::string_view text);

}  // namespace platform::autostart
