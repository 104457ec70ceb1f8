// The command dispatcher with "get_launch" and "set_workspace".
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/exit_codes.h"
#include "platform/ipc/bridge_protocol.h"
#include "src/commands/launch_json.h"
#include "src/settings/settings_store.h"
#include "tests/shell/shell_app.h"

namespace {

using korvana::LaunchInfo;
using korvana::Workspace;
using nlohmann::json;
using nlohmann::ordered_json;
using shell_test::ShellApp;

// Tests the commands get_launch and set_workspace through ShellApp. call goes straight to the
// dispatcher, while page_call first passes the access check, as a page's bridge request does.
// get_launch answers the saved workspace from the settings, together with the start and prefill of
// the launch record, and it empties that record. set_workspace validates and normalises the
// workspace, saves it, and answers whether a restart is needed; when one is, it requests the
// restart exit code and spawns one process. Each case builds its own ShellApp, so its temporary
// home, settings file and state start empty.
Workspace workspace(std::string origin, std::optional<std::string> auth = std::nullopt,
                    std::optional<std::string> office = std::nullopt) {
  return Workspace{.origin = std::move(origin), .authHost = std::move(auth),
                   .officeHost = std::move(office)};
}

// launch_json must give a compact dump whose keys keep their declared order, with null for each
// absent optional. This holds both for the record and inside the nested workspace.
TEST(LaunchJsonTest, IsCompactWithEveryKeyInOrderAndNullForAbsentValues) {
  struct Case {
    LaunchInfo launch;
    std::string_view expected;
  };
  // In the second case the workspace has only an origin, so authHost and officeHost become null;
  // the missing prefill is also null, while start keeps its string.
  const Case cases[] = {
      {LaunchInfo{}, R"({"workspace":null,"start":null,"prefill":null})"},
      {LaunchInfo{.workspace = workspace("http://localhost:8080"),
                  .start = "http://localhost:8080/docs/1",
                  .prefill = std::nullopt},
       R"({"workspace":{"origin":"http://localhost:8080","authHost":null,"officeHost":null},"start":"http://localhost:8080/docs/1","prefill":null})"},
      {LaunchInfo{.workspace = workspace("https://w.example", "a.example", "o.example:8443"),
                  .start = std::nullopt,
                  .prefill = "w.example"},
       R"({"workspace":{"origin":"https://w.example","authHost":"a.example","officeHost":"o.example:8443"},"start":null,"prefill":"w.example"})"},
  };
  // dump() without an indent gives the compact form, which is compared byte for byte.
  for (const Case& c : cases) {
    EXPECT_EQ(korvana::launch_json(c.launch).dump(), c.expected);
  }
}

// The dispatcher handles only exact names. A trailing space, another letter case, a truncated
// name, the empty string, notify and quit all fall through, and call also checks that no answer
// was given for them.
TEST(DispatchCommandTest, LeavesOtherNamesUnhandledAndUnanswered) {
  ShellApp shell;
  for (const char* name : {"notify ", "get_launch ", "GET_LAUNCH", "set_workspac", "", "quit"}) {
    EXPECT_FALSE(shell.call(name, json::object()).has_value()) << name;
  }
}

// Calls as pages make them: the access check first, then the dispatcher.
TEST(PageCallTest, OnlyTheLauncherInMainReachesTheLaunchersCommands) {
  // The launcher page on the app's custom scheme. Only a call from this page in window main gets
  // past the access check for the launcher's commands.
  constexpr const char* kLauncher = "korvana-app://korvana.invalid/index.html";
  // ok and answer are what the page receives. answer is ordered_json, so a denial compares as a
  // JSON string and a result compares with its key order.
  struct Case {
    const char* command;
    const char* window;
    const char* url;
    const char* arguments;
    bool ok;
    ordered_json answer;
  };
  // set_workspace from the launcher passes the check and fails only on its missing origin, so its
  // error comes from the dispatcher. Another window, another page, the workspace origin itself,
  // and notify or quit even from the launcher all get the access denial instead.
  const Case cases[] = {
      {"get_launch", "main", kLauncher, "{}", true,
       ordered_json::parse(R"({"workspace":null,"start":null,"prefill":null})")},
      {"set_workspace", "main", kLauncher, "{}", false,
       "invalid args `origin` for command `set_workspace`: command set_workspace missing required "
       "key origin"},
      {"get_launch", "w1", kLauncher, "{}", false, "Command get_launch not allowed by ACL"},
      {"get_launch", "main", "https://192.0.2.7/", "{}", false,
       "Command get_launch not allowed by ACL"},
      {"set_workspace", "main", "http://127.0.0.1:8080/", R"({"origin":"http://127.0.0.1:8080"})",
       false, "Command set_workspace not allowed by ACL"},
      {"notify", "main", kLauncher, "{}", false, "Command notify not allowed by ACL"},
      {"quit", "main", kLauncher, "{}", false, "Command quit not allowed by ACL"},
  };
  for (const Case& c : cases) {
    // A fresh shell for each case, so no earlier call leaves settings or launch state behind.
    ShellApp shell;
    const auto answer = shell.page_call(c.command, c.window, c.url, c.arguments);
    // Every case expects an answer; a denied call is answered by the access check and is not left
    // unanswered.
    ASSERT_TRUE(answer.has_value()) << c.command << " " << c.window << " " << c.url;
    EXPECT_EQ(answer->ok, c.ok) << c.command << " " << c.window << " " << c.url;
    EXPECT_EQ(answer->value, c.answer) << c.command << " " << c.window << " " << c.url;
    // No case may create the settings file, since the one call that reaches set_workspace fails on
    // its arguments before any save.
    EXPECT_FALSE(shell.read_settings().has_value());
  }
}

// get_launch takes the workspace from the settings, not from the launch record. It hands out start
// and prefill once, so a second call answers them as null.
TEST(GetLaunchTest, AnswersTheSettingsWorkspaceAndHandsStartAndPrefillOutOnce) {
  ShellApp shell;
  EXPECT_EQ(shell.call("get_launch", json::object())->value,
            ordered_json::parse(R"({"workspace":null,"start":null,"prefill":null})"))
      << "first start";

  // The two workspaces differ, so the answer shows which source is read; the record's stale origin
  // must never appear.
  shell.state().settings.lock()->workspace = workspace("https://w.example", "a.example");
  *shell.state().launch.lock() = LaunchInfo{.workspace = workspace("https://stale.example"),
                                            .start = "https://w.example/doc",
                                            .prefill = "other.example"};
  // officeHost was never set, so it appears as null after origin and authHost, in that order.
  const ordered_json saved = {{"origin", "https://w.example"}, {"authHost", "a.example"},
                      {"officeHost", nullptr}};
  // The arguments are not read, so an extra key does not make the call fail.
  const auto first = shell.call("get_launch", json::parse(R"({"ignored":1})"));
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(first->ok);
  EXPECT_EQ(first->value, (ordered_json{{"workspace", saved},
                                {"start", "https://w.example/doc"},
                                {"prefill", "other.example"}}));
  // After the call the whole launch record equals an empty LaunchInfo, its stale workspace
  // included, not only start and prefill.
  EXPECT_EQ(*shell.state().launch.lock(), LaunchInfo{}) << "the whole record is taken";

  // A bytes payload is accepted too. The workspace still comes from the settings, while start and
  // prefill are now null.
  const auto second = shell.call("get_launch", std::vector<std::uint8_t>{1, 2});
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->value,
            (ordered_json{{"workspace", saved}, {"start", nullptr}, {"prefill", nullptr}}));
}

// What the launcher page's fetch receives: the HTTP body's bytes, compact, keys in the order
// the launcher reads them (a sorted object would put "prefill" first and "authHost" before
// "origin").
TEST(GetLaunchTest, BridgeAnswerBodyKeepsTheKeyOrder) {
  constexpr const char* kLauncher = "korvana-app://korvana.invalid/index.html";
  struct Case {
    const char* name;
    std::optional<Workspace> saved;
    LaunchInfo launch;
    std::string_view body;
  };
  // Each launch record has no workspace, so any workspace in the body can only come from the
  // settings.
  const Case cases[] = {
      {"first start", std::nullopt, LaunchInfo{},
       R"({"workspace":null,"start":null,"prefill":null})"},
      {"deep link with a full workspace",
       workspace("https://w.example", "a.example", "o.example:8443"),
       LaunchInfo{.workspace = std::nullopt, .start = "https://w.example/doc?x=1",
                  .prefill = "p.example"},
       R"({"workspace":{"origin":"https://w.example","authHost":"a.example","officeHost":"o.example:8443"},"start":"https://w.example/doc?x=1","prefill":"p.example"})"},
      {"workspace without hosts", workspace("http://localhost:8080"),
       LaunchInfo{.workspace = std::nullopt, .start = std::nullopt, .prefill = "z.example"},
       R"({"workspace":{"origin":"http://localhost:8080","authHost":null,"officeHost":null},"start":null,"prefill":"z.example"})"},
  };
  for (const Case& c : cases) {
    ShellApp shell;
    shell.state().settings.lock()->workspace = c.saved;
    *shell.state().launch.lock() = c.launch;
    // This uses the default empty-object arguments and goes through the access check as the
    // launcher page's call.
    const auto answer = shell.page_call("get_launch", "main", kLauncher);
    ASSERT_TRUE(answer.has_value()) << c.name;
    // bridge_answer turns the ok flag and value into the HTTP reply. A successful call must carry
    // the resolved status, and its json text must match byte for byte, so both key order and
    // compactness count.
    const platform::ipc::BridgeAnswer http = platform::ipc::bridge_answer(answer->ok, answer->value);
    EXPECT_EQ(http.status, platform::ipc::kBridgeStatusResolved) << c.name;
    EXPECT_EQ(http.json, c.body) << c.name;
  }
}

// Builds the settings text expected after a save: two-space indent, closeToTray then workspace,
// and origin, authHost, officeHost in that order. Host values are quoted without escaping, so they
// must hold no quote or backslash.
std::string settings_text(bool close_to_tray, const Workspace& w) {
  const auto text_or_null = [](const std::optional<std::string>& v) {
    // An absent host becomes the bare word null; a present one becomes a quoted string.
    return v ? "\"" + *v + "\"" : std::string("null");
  };
  return std::string("{\n  \"closeToTray\": ") + (close_to_tray ? "true" : "false") +
         ",\n  \"workspace\": {\n    \"origin\": \"" + w.origin + "\",\n    \"authHost\": " +
         text_or_null(w.authHost) + ",\n    \"officeHost\": " + text_or_null(w.officeHost) +
         "\n  }\n}";
}

// One valid call in the running program: what it answers, what it saves, whether it restarts.
TEST(SetWorkspaceTest, SavesTheValidatedWorkspaceAndRestartsOnlyWhenItDiffers) {
  // active is the workspace the run starts with. saved is what the file and memory must hold
  // afterwards. restart is both the expected answer and whether a restart happens.
  struct Case {
    const char* name;
    std::optional<Workspace> active;
    json args;
    Workspace saved;
    bool restart;
  };
  const Workspace running = workspace("https://192.0.2.7", "auth.example");
  // Per these cases, an origin in capitals with port 443, a trailing slash and spaces counts as
  // the same. A host with spaces counts as the same, an empty or blank host counts as absent, and
  // extra keys are ignored. A host's letter case is kept, so Auth.example differs and restarts.
  const Case cases[] = {
      {"first start", std::nullopt, {{"origin", "http://127.0.0.1:8080"}},
       workspace("http://127.0.0.1:8080"), true},
      {"same workspace written differently", running,
       {{"origin", "  HTTPS://192.0.2.7:443/  "}, {"authHost", " auth.example "}}, running, false},
      {"same workspace with a null office host", running,
       {{"origin", "https://192.0.2.7"}, {"authHost", "auth.example"}, {"officeHost", nullptr}},
       running, false},
      {"auth host absent against present", running, {{"origin", "https://192.0.2.7"}},
       workspace("https://192.0.2.7"), true},
      {"auth host in other letter case", running,
       {{"origin", "https://192.0.2.7"}, {"authHost", "Auth.example"}},
       workspace("https://192.0.2.7", "Auth.example"), true},
      {"office host added", running,
       {{"origin", "https://192.0.2.7"}, {"authHost", "auth.example"}, {"officeHost", "o.example"}},
       workspace("https://192.0.2.7", "auth.example", "o.example"), true},
      {"empty auth host is absent", std::nullopt,
       {{"origin", "https://192.0.2.7"}, {"authHost", ""}}, workspace("https://192.0.2.7"), true},
      {"blank auth host is absent", workspace("https://192.0.2.7"),
       {{"origin", "https://192.0.2.7"}, {"authHost", "   "}, {"other", 5}},
       workspace("https://192.0.2.7"), false},
      {"other origin", running, {{"origin", "https://192.0.2.8"}, {"authHost", "auth.example"}},
       workspace("https://192.0.2.8", "auth.example"), true},
  };
  for (const Case& c : cases) {
    ShellApp shell;
    // The setup hook makes the saved workspace the running one when the loop starts. The file
    // holds it in a longer form, so that a rewrite shows also when the answer is false.
    if (c.active) {
      Workspace long_form = *c.active;
      long_form.origin = "HTTPS://" + long_form.origin.substr(std::string("https://").size()) + ":443/";
      shell.write_settings(settings_text(false, long_form));
    } else {
      // A settings file without a workspace, so setup starts with none active.
      shell.write_settings("{\"closeToTray\": false}");
    }

    std::optional<shell_test::Answer> answer;
    std::optional<ordered_json> launch_after;
    // The step runs inside the loop after setup, so set_workspace sees the state the hook built
    // from the file. get_launch right after shows the settings in memory are already updated.
    shell.control().steps.emplace_back([&](platform::testing::TestControl&) {
      answer = shell.call("set_workspace", c.args);
      launch_after = shell.call("get_launch", json::object())->value;
    });
    // Runs setup and then the queued step; the checks below read what the run left behind.
    shell.handle().core()->run({});

    ASSERT_TRUE(answer.has_value()) << c.name;
    EXPECT_TRUE(answer->ok) << c.name << ": " << answer->value;
    EXPECT_EQ(answer->value, ordered_json(c.restart)) << c.name;
    // The file is rewritten in every case, even when the answer is false; the long form written
    // above makes that visible.
    EXPECT_EQ(shell.read_settings(), settings_text(false, c.saved)) << c.name;
    EXPECT_EQ(shell.state().settings.lock()->workspace, c.saved) << c.name;
    // set_workspace changes only the settings; the active workspace stays what setup loaded.
    EXPECT_EQ(*shell.state().active_workspace.lock(), c.active) << c.name << ": never changed here";
    EXPECT_EQ((*launch_after)["workspace"]["origin"], c.saved.origin) << c.name;
    // A restart shows as one stop request with the restart exit code plus one spawned process; no
    // restart shows as neither.
    const std::vector<int> expected_stops =
        c.restart ? std::vector<int>{platform::kRestartExitCode} : std::vector<int>{};
    EXPECT_EQ(shell.control().stop_requests, expected_stops) << c.name;
    EXPECT_EQ(shell.control().spawned.size(), c.restart ? 1U : 0U) << c.name;
  }
}

// Every rejected call must leave the file untouched, no workspace in memory and no process
// spawned. The errors come from argument decoding, which names the key, or from validation of the
// origin and hosts.
TEST(SetWorkspaceTest, ArgumentAndValidationErrorsChangeNothing) {
  struct Case {
    const char* name;
    // Takes both a JSON value and raw bytes here, so one case can send a bytes payload.
    platform::InvokeBody args;
    std::string error;
  };
  const Case cases[] = {
      {"origin missing", json::object(),
       "invalid args `origin` for command `set_workspace`: command set_workspace missing required "
       "key origin"},
      {"bytes payload", std::vector<std::uint8_t>{'{', '}'},
       "invalid args `origin` for command `set_workspace`: command set_workspace expected a value "
       "for key origin but the IPC call used a bytes payload"},
      {"plain http off the local machine", json{{"origin", "http://192.0.2.7"}},
       "The workspace must use https://"},
      {"not an address", json{{"origin", "https://"}}, "Invalid address"},
      {"bad auth host", json{{"origin", "https://192.0.2.7"}, {"authHost", "a b"}},
       "Invalid host from the server"},
  };
  for (const Case& c : cases) {
    ShellApp shell;
    // The marker text is not valid settings; it only has to stay unchanged.
    shell.write_settings("untouched");
    const auto answer = shell.call("set_workspace", c.args);
    ASSERT_TRUE(answer.has_value()) << c.name;
    EXPECT_FALSE(answer->ok) << c.name;
    EXPECT_EQ(answer->value, ordered_json(c.error)) << c.name;
    EXPECT_EQ(shell.read_settings(), "untouched") << c.name;
    EXPECT_FALSE(shell.state().settings.lock()->workspace.has_value()) << c.name;
    EXPECT_TRUE(shell.control().spawned.empty()) << c.name;
  }
}

// A workspace that did not reach the file would be lost by the restart: the page hears why, and
// neither the settings in memory nor the process change.
TEST(SetWorkspaceTest, FailedSaveIsAnsweredAndNeitherKeepsNorRestarts) {
  ShellApp shell;
  // The configuration folder's place is taken by a file, so the folder cannot be made.
  const auto folder = shell.settings_file().parent_path();
  // Only the parent of the configuration folder is created, so the file can be written where the
  // folder belongs.
  std::filesystem::create_directories(folder.parent_path());
  std::ofstream(folder) << "x";

  const auto answer = shell.call("set_workspace", json{{"origin", "https://192.0.2.7"}});
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(answer->ok);
  // Only the start of the message is compared against kSaveFailedError; the rest is not checked.
  EXPECT_TRUE(answer->value.get<std::string>().starts_with(korvana::kSaveFailedError))
      << answer->value;
  // The workspace is not kept in memory either, so memory and file still agree after the failure.
  EXPECT_FALSE(shell.state().settings.lock()->workspace.has_value());
  EXPECT_TRUE(shell.control().stop_requests.empty());
  EXPECT_TRUE(shell.control().spawned.empty());
}

// A value of the wrong type is an argument error that names its key, and null for the required
// origin counts as one. With two bad keys, authHost is reported before officeHost.
TEST(SetWorkspaceTest, WrongTypesAreArgumentErrorsForTheirKey) {
  struct Case {
    json args;
    std::string_view key;
  };
  const Case cases[] = {
      {{{"origin", 5}}, "origin"},
      {{{"origin", nullptr}}, "origin"},
      {{{"origin", "https://192.0.2.7"}, {"authHost", 5}}, "authHost"},
      {{{"origin", "https://192.0.2.7"}, {"officeHost", true}}, "officeHost"},
      {{{"origin", "https://192.0.2.7"}, {"authHost", 5}, {"officeHost", true}}, "authHost"},
  };
  for (const Case& c : cases) {
    ShellApp shell;
    const auto answer = shell.call("set_workspace", c.args);
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->ok);
    // For authHost the prefix reads: invalid args `authHost` for command `set_workspace`:
    const std::string prefix =
        "invalid args `" + std::string(c.key) + "` for command `set_workspace`: ";
    EXPECT_TRUE(answer->value.get<std::string>().starts_with(prefix)) << answer->value;
    // No settings file is created by any of these calls.
    EXPECT_FALSE(shell.read_settings().has_value());
    EXPECT_TRUE(shell.control().spawned.empty());
  }
}

}  // namespace
