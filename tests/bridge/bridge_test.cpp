// Pages in the real engine call the bridge and get what the access tables say, with the exact
// texts: the launcher on the local asset origin, a workspace page of a local server with and
// without the workspace capability, and a frame of another origin inside that page.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine.h"
#include "manifest/capabilities.h"
#include "manifest/permissions.h"

namespace {

using bridge_test::Engine;

// Which page is loaded: the launcher on the local asset URL, or a workspace page on the engine's
// local server origin.
enum class Page { launcher, workspace };
// Who calls the bridge: the page itself, or a frame of another origin reached through
// window.viaFrame.
enum class Caller { page, frame };

// Runs with cmd and argsText: BYTES sends a Uint8Array, HUGE an object whose title is 2 × 1024 ×
// 1024 characters, and anything else is parsed as JSON. Either a resolved value or a rejection is
// wrapped as {ok, v} and returned as text.
constexpr const char* kTopCall = R"(
const args = argsText === 'BYTES' ? new Uint8Array([1, 2, 3])
  : argsText === 'HUGE' ? { id: 1, title: 'x'.repeat(2 * 1024 * 1024), body: '' } : JSON.parse(argsText);
let r;
try { r = { ok: true, v: await window.__korvanaBridge.invoke(cmd, args) }; }
catch (e) { r = { ok: false, v: e }; }
return JSON.stringify(r);)";

// Forwards {cmd, args} to the frame and returns its answer as it comes; there is no HUGE case on
// this path.
constexpr const char* kFrameCall = R"(
const args = argsText === 'BYTES' ? new Uint8Array([1, 2, 3]) : JSON.parse(argsText);
return JSON.stringify(await window.viaFrame({ cmd, args }));)";

// answer is the expected resolved value when ok is true, or the expected rejection otherwise.
struct Call {
  std::string command;
  std::string args;  // JSON text, or BYTES / HUGE
  bool ok;
  nlohmann::json answer;
};

// For example, refused("notify") expects the rejection "Command notify not allowed by ACL".
Call refused(const std::string& command, const std::string& args = "{}") {
  return {command, args, false, "Command " + command + " not allowed by ACL"};
}

struct BridgeCase {
  std::string name;
  Page page;
  std::string window;
  bool workspace_capability;
  Caller caller;
  std::vector<Call> calls;
  // Appended to the workspace origin; it has no effect when the page is the launcher.
  std::string path = "/";  // of the workspace page
};

// gtest prints a parameter through this operator, so a failure is labelled with the case name.
std::ostream& operator<<(std::ostream& out, const BridgeCase& c) { return out << c.name; }

// One engine for the whole run: starting Xvfb and WebKit once keeps the suite short.
class BridgeInEngine : public testing::TestWithParam<BridgeCase> {
 protected:
  static void SetUpTestSuite() { engine_ = std::make_unique<Engine>(); }
  static void TearDownTestSuite() { engine_.reset(); }
  static std::unique_ptr<Engine> engine_;
};
std::unique_ptr<Engine> BridgeInEngine::engine_;

TEST_P(BridgeInEngine, PageGetsWhatTheTablesSay) {
  const BridgeCase& c = GetParam();
  // An engine that failed to start reports it through error(), so every case stops here instead of
  // failing later.
  ASSERT_TRUE(engine_->error().empty()) << engine_->error();

  // Each case builds a fresh AccessControl from the static table, so a runtime capability granted
  // in one case never reaches the next.
  auto table = korvana::static_access_table();
  ASSERT_TRUE(table.has_value()) << table.error();
  platform::acl::AccessControl access(korvana::permission_manifests(), std::move(*table),
                                      {.scheme = "korvana-app", .host = "korvana.invalid"});
  if (c.workspace_capability) {
    ASSERT_TRUE(access.add_runtime_capability(korvana::remote_workspace_capability(engine_->workspace_origin())));
  }
  // The engine gets the address of a local object, so access must outlive every bridge call; the
  // view is closed before this function returns.
  engine_->use_access(&access);

  const std::string url =
      c.page == Page::launcher ? std::string(bridge_test::kLauncherUrl) : engine_->workspace_origin() + c.path;
  const auto view = engine_->open(c.window, url);
  ASSERT_TRUE(view.has_value()) << view.error();

  const auto at_start = engine_->run(*view, "return String(window.__bridgeAtStart);", "", "");
  ASSERT_TRUE(at_start.has_value()) << at_start.error();
  EXPECT_EQ(*at_start, "true") << "the bridge exists before the page's own scripts";

  for (const Call& call : c.calls) {
    const auto answer = engine_->run(*view, c.caller == Caller::page ? kTopCall : kFrameCall, call.command, call.args);
    ASSERT_TRUE(answer.has_value()) << call.command << ": " << answer.error();
    // Parsing without exceptions yields a discarded value on bad text, which then fails the
    // is_object check.
    const auto seen = nlohmann::json::parse(*answer, nullptr, false);
    ASSERT_TRUE(seen.is_object()) << *answer;
    // The default !call.ok makes an answer without an "ok" key fail the check.
    EXPECT_EQ(seen.value("ok", !call.ok), call.ok) << call.command << " " << call.args << " -> " << *answer;
    // JSON.stringify drops a v that is undefined, so a command resolving with nothing compares as
    // null, as the notify success case expects.
    EXPECT_EQ(seen.contains("v") ? seen["v"] : nlohmann::json(), call.answer) << call.command << " " << call.args;
  }
  engine_->close(*view);
}

// Valid notify arguments, shared by the success and refusal cases.
const std::string kNotify = R"({"id":1,"title":"t","body":"b"})";

// The launcher commands work only in "main"; notify works for a workspace page in "main" and in
// the popup, but only with the workspace capability; a frame of another origin gets nothing, even
// when it shows the launcher page. Argument errors name the offending key and the expected type.
INSTANTIATE_TEST_SUITE_P(
    Pages, BridgeInEngine,
    testing::Values(
        BridgeCase{"launcher_in_main", Page::launcher, "main", true, Caller::page,
                   {{"get_launch", "{}", true, {{"workspace", nullptr}, {"start", nullptr}, {"prefill", nullptr}}},
                    {"get_launch", "null", true, {{"workspace", nullptr}, {"start", nullptr}, {"prefill", nullptr}}},
                    {"set_workspace", R"({"origin":"http://127.0.0.1:9"})", true, false},
                    {"set_workspace", "{}", false,
                     "invalid args `origin` for command `set_workspace`: command set_workspace missing required key "
                     "origin"},
                    {"set_workspace", R"({"origin":5})", false,
                     "invalid args `origin` for command `set_workspace`: invalid type: integer `5`, expected a string"},
                    {"set_workspace", R"({"origin":"x","authHost":[]})", false,
                     "invalid args `authHost` for command `set_workspace`: invalid type: sequence, expected a string"},
                    {"set_workspace", "BYTES", false,
                     "invalid args `origin` for command `set_workspace`: command set_workspace expected a value for "
                     "key origin but the IPC call used a bytes payload"},
                    {"set_workspace", "[1]", false, "Invalid page bridge request: the arguments must be a JSON object"},
                    refused("notify", kNotify), refused("plugin:autostart|enable"),
                    refused("plugin:deep-link|register", R"({"scheme":"x"})"),
                    refused("plugin:opener|open_url", R"({"url":"https://example.com/"})"),
                    refused("plugin:window-state|save_state"), refused("enable"), refused("no_such_command"),
                    refused("")}},
        BridgeCase{"launcher_in_popup", Page::launcher, "w1", true, Caller::page,
                   {refused("get_launch"), refused("set_workspace", R"({"origin":"http://127.0.0.1:9"})"),
                    refused("notify", kNotify)}},
        BridgeCase{"workspace_in_main", Page::workspace, "main", true, Caller::page,
                   {{"notify", kNotify, true, nullptr},
                    {"notify", R"({"id":-1,"title":"t","body":"b"})", false,
                     "invalid args `id` for command `notify`: invalid value: integer `-1`, expected u32"},
                    {"notify", R"({"id":1.5,"title":"t","body":"b"})", false,
                     "invalid args `id` for command `notify`: invalid type: floating point `1.5`, expected u32"},
                    {"notify", R"({"id":2,"title":null,"body":"b"})", false,
                     "invalid args `title` for command `notify`: invalid type: null, expected a string"},
                    {"notify", "HUGE", false, "Invalid page bridge request: the arguments are too large"},
                    refused("get_launch"), refused("set_workspace", R"({"origin":"http://127.0.0.1:9"})"),
                    refused("plugin:autostart|disable"), refused("plugin:opener|open_url")}},
        BridgeCase{"workspace_in_popup", Page::workspace, "w1", true, Caller::page,
                   {{"notify", kNotify, true, nullptr}, refused("get_launch")}},
        BridgeCase{"workspace_without_capability", Page::workspace, "main", false, Caller::page,
                   {refused("notify", kNotify), refused("get_launch")}},
        BridgeCase{"other_origin_frame_in_workspace", Page::workspace, "main", true, Caller::frame,
                   {refused("notify", kNotify), refused("get_launch"), refused("set_workspace", R"({"origin":"x"})")}},
        // The launcher page framed by a remote page is not the launcher of the window.
        BridgeCase{"launcher_framed_by_workspace", Page::workspace, "main", true, Caller::frame,
                   {refused("get_launch"), refused("set_workspace", R"({"origin":"http://127.0.0.1:9"})"),
                    refused("notify", kNotify)},
                   std::string(bridge_test::kFramedLauncherPath)}));

}  // namespace
