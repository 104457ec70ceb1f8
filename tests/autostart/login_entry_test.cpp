// The desktop entry of login start: its Exec quoting, its text and the switched-off rule.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/autostart/login_entry.h"

namespace {

using platform::autostart::LoginStartEntry;

TEST(ExecQuotingTest, QuotesExactlyTheArgumentsThatNeedIt) {
  struct Case {
    std::string_view argument;
    std::string_view quoted;
  };
  const Case cases[] = {
      {"--minimized", "--minimized"},
      {"/usr/bin/korvana-workspace", "/usr/bin/korvana-workspace"},
      {"with space", R"("with space")"},
      {"", R"("")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {"$HOME", R"("\$HOME")"},
      {"a`b`", R"("a\`b\`")"},
      {R"(back\slash)", R"("back\\slash")"},
      {"semi;colon", R"("semi;colon")"},
      {"it's", R"("it's")"},
      {"~user", R"("~user")"},
      {"100%", "100%%"},
      {"50% off", R"("50%% off")"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::autostart::quote_exec_argument(c.argument), c.quoted) << c.argument;
  }
}

// The program path is always quoted, even when it needs no quotes as an argument, while arguments
// follow the quoting rule above. In "percent in the path", % is doubled inside the quotes as well.
TEST(DesktopEntryTest, StartsTheQuotedProgramPathWithItsArguments) {
  struct Case {
    const char* name;
    LoginStartEntry entry;
    std::string_view exec_line;
  };
  const Case cases[] = {
      {"plain path", {"Korvana Workspace", "/usr/bin/korvana-workspace", {"--minimized"}},
       R"(Exec="/usr/bin/korvana-workspace" --minimized)"},
      // Unquoted, the first word alone would be taken for the program.
      {"path with spaces",
       {"Korvana Workspace", "/opt/Korvana Workspace/korvana-workspace", {"--minimized"}},
       R"(Exec="/opt/Korvana Workspace/korvana-workspace" --minimized)"},
      // The string escape comes over the quoting: one backslash in the path is four in the file.
      {"backslash and dollar in the path", {"Korvana Workspace", R"(/opt/a\b$c/k)", {}},
       R"(Exec="/opt/a\\\\b\\$c/k")"},
      {"percent in the path", {"Korvana Workspace", "/opt/100%/k", {"--minimized"}},
       R"(Exec="/opt/100%%/k" --minimized)"},
  };
  for (const Case& c : cases) {
    const std::string text = platform::autostart::desktop_entry_text(c.entry);
    // The header lines are the same for every entry; only the Exec line changes from case to case.
    EXPECT_EQ(text, "[Desktop Entry]\nType=Application\nVersion=1.5\nName=Korvana Workspace\n" +
                        std::string(c.exec_line) + "\n")
        << c.name;
  }
  // The file name is the entry name plus ".desktop", with its blanks kept.
  EXPECT_EQ(platform::autostart::entry_file_name("Korvana Workspace"),
            "Korvana Workspace.desktop");
}

// Only keys in the [Desktop Entry] group count: Hidden=true or the desktop's own switch set to
// false disables the entry. Blanks around "=" and a trailing \r are accepted, and the last value
// of a key wins. Comments, localised keys such as Hidden[de], keys of another group and keys
// before any group are ignored, and an empty file is not disabled.
TEST(DesktopEntryTest, AnEntryIsSwitchedOffByHiddenOrTheDesktopsOwnSwitch) {
  struct Case {
    const char* name;
    std::string_view text;
    bool disabled;
  };
  const Case cases[] = {
      {"our own entry", "[Desktop Entry]\nType=Application\nExec=k\n", false},
      {"empty file", "", false},
      {"hidden", "[Desktop Entry]\nExec=k\nHidden=true\n", true},
      {"hidden false", "[Desktop Entry]\nHidden=false\n", false},
      {"desktop switch off", "[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", true},
      {"desktop switch on", "[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n", false},
      {"blanks around the equals sign", "[Desktop Entry]\nHidden = true\r\n", true},
      {"the last value counts", "[Desktop Entry]\nHidden=true\nHidden=false\n", false},
      {"another group's key", "[Desktop Entry]\nExec=k\n[Desktop Action x]\nHidden=true\n", false},
      {"a comment", "[Desktop Entry]\n# Hidden=true\n", false},
      {"a localised key is another key", "[Desktop Entry]\nHidden[de]=true\n", false},
      {"before any group", "Hidden=true\n[Desktop Entry]\n", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::autostart::is_disabled_entry(c.text), c.disabled) << c.name;
  }
}

}  // namespace
