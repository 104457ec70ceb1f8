/*
 * Tests the page bridge, which checks a page's call against the access control before it reaches a
 * dispatcher, and bridge_answer, which encodes an answer. A fixture builds an AccessControl from
 * the shell's permission manifests and static access table, then grants one workspace origin at
 * run time. Each request goes through handle_bridge_request with a dispatcher that records what
 * reaches it and an answer callback that records each (ok, value) pair. Every case requires
 * exactly one answer. A rejected request must never be dispatched, and an admitted call that the
 * dispatcher declines must still get the refusal text.
 */
#include "platform/ipc/page_call.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "manifest/capabilities.h"
#include "manifest/permissions.h"
#include "platform/ipc/bridge_protocol.h"

namespace {

using platform::acl::AccessControl;
using platform::acl::LocalOrigin;
using namespace platform::ipc;

// Copies the text's characters into the byte vector that a request body uses; an empty view gives
// an empty body.
std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// The shell's tables with the workspace http://127.0.0.1:8080, and a dispatcher that records
// what reaches it.
class PageCallFixture : public testing::Test {
 protected:
  PageCallFixture()
      : access(korvana::permission_manifests(), *korvana::static_access_table(),
               LocalOrigin{.scheme = "korvana-app", .host = "korvana.invalid"}) {
    // Every workspace case below relies on this runtime capability being accepted, so a refusal
    // shows up as a failure in each test.
    EXPECT_TRUE(access.add_runtime_capability(korvana::remote_workspace_capability("http://127.0.0.1:8080")));
  }

  // Records what the bridge did for one request: the calls that reached the dispatcher, and the
  // answers in the order they arrived.
  struct Outcome {
    std::vector<AdmittedCall> dispatched;
    std::vector<std::pair<bool, nlohmann::ordered_json>> answers;
  };

  // dispatcher_handles chooses the dispatcher's behaviour: it either replies "done" and returns
  // true, or returns false without replying, which lets tests see how the bridge answers a call
  // nobody took.
  Outcome run(const BridgeRequest& request, bool dispatcher_handles = true) {
    Outcome outcome;
    handle_bridge_request(
        access, request,
        [&](AdmittedCall call, const Reply& reply) {
          outcome.dispatched.push_back(std::move(call));
          // Replying through reply is what puts a (true, "done") answer into outcome.answers for
          // admitted calls.
          if (dispatcher_handles) reply(true, "done");
          return dispatcher_handles;
        },
        [&](bool ok, nlohmann::ordered_json value) { outcome.answers.emplace_back(ok, std::move(value)); });
    return outcome;
  }

  AccessControl access;
};

struct RequestCase {
  const char* name;
  BridgeRequest request;
  std::optional<std::string> rejection;  // none: dispatched and answered "done"
};

TEST_F(PageCallFixture, ChecksBeforeDispatchAndAnswersOnce) {
  const std::string launcher = "korvana-app://korvana.invalid";
  const std::string workspace = "http://127.0.0.1:8080";
  // Each request lists the method, the path (/json/ or /bytes/ then a percent-encoded command),
  // the page origin, two labels and the body. A rejection is compared as exact text.
  const std::vector<RequestCase> cases{
      {"launcher reads the launch record", {"POST", "/json/get_launch", launcher, "main", "main", bytes_of("{}")}, {}},
      {"empty body is no JSON", {"POST", "/json/get_launch", launcher, "main", "main", {}},
       "Invalid page bridge request: the arguments are not JSON"},
      {"workspace notifies", {"POST", "/json/notify", workspace, "w1", "w1", bytes_of(R"({"id":1})")}, {}},
      {"bytes payload reaches the command", {"POST", "/bytes/notify", workspace, "main", "main", {1, 2, 3}}, {}},
      {"percent-encoded name", {"POST", "/json/get%5Flaunch", launcher, "main", "main", bytes_of("{}")}, {}},
      {"workspace may not read the launch record",
       {"POST", "/json/get_launch", workspace, "main", "main", bytes_of("{}")},
       "Command get_launch not allowed by ACL"},
      {"refused before the body is read", {"POST", "/json/notify", launcher, "main", "main", bytes_of("not json")},
       "Command notify not allowed by ACL"},
      {"facility command", {"POST", "/json/plugin%3Aopener%7Copen_url", workspace, "main", "main", bytes_of("{}")},
       "Command plugin:opener|open_url not allowed by ACL"},
      {"no origin from the engine", {"POST", "/json/notify", "", "main", "main", bytes_of("{}")},
       "Command notify not allowed by ACL"},
      {"opaque origin", {"POST", "/json/notify", "null", "main", "main", bytes_of("{}")},
       "Command notify not allowed by ACL"},
      {"not JSON", {"POST", "/json/notify", workspace, "main", "main", bytes_of("{\"id\":")},
       "Invalid page bridge request: the arguments are not JSON"},
      {"not an object", {"POST", "/json/notify", workspace, "main", "main", bytes_of("[1]")},
       "Invalid page bridge request: the arguments must be a JSON object"},
      {"too large", {"POST", "/bytes/notify", workspace, "main", "main", std::vector<std::uint8_t>(kMaxBridgeBodyBytes + 1)},
       "Invalid page bridge request: the arguments are too large"},
      {"wrong method", {"GET", "/json/notify", workspace, "main", "main", {}},
       "Invalid page bridge request: the method must be POST"},
      {"unknown path", {"POST", "/call/notify", workspace, "main", "main", bytes_of("{}")},
       "Invalid page bridge request: unknown path"},
      {"bad escape", {"POST", "/json/no%2", workspace, "main", "main", bytes_of("{}")},
       "Invalid page bridge request: the command name is not percent-encoded text"},
  };
  // Some cases show the order of checks. A refused notify whose body is "not json" reports the ACL
  // error, not the JSON error, so the ACL check comes before the body is parsed. get%5Flaunch is
  // decoded to get_launch before the lookup.
  for (const RequestCase& c : cases) {
    const Outcome outcome = run(c.request);
    // Exactly one answer is required whether the call is accepted or rejected, so a dropped or
    // doubled answer fails here.
    ASSERT_EQ(outcome.answers.size(), 1u) << c.name;
    if (c.rejection) {
      EXPECT_TRUE(outcome.dispatched.empty()) << c.name;
      EXPECT_FALSE(outcome.answers[0].first) << c.name;
      EXPECT_EQ(outcome.answers[0].second, *c.rejection) << c.name;
    } else {
      // An admitted call is dispatched once and keeps the window label the request carried.
      ASSERT_EQ(outcome.dispatched.size(), 1u) << c.name;
      EXPECT_EQ(outcome.dispatched[0].window_label, c.request.window_label) << c.name;
      EXPECT_TRUE(outcome.answers[0].first) << c.name;
    }
  }
}

// The JSON path gives the dispatcher a parsed json value. The bytes path passes the raw bytes
// unchanged, 0 and 255 included.
TEST_F(PageCallFixture, DispatchedCallCarriesTheDecodedBody) {
  const Outcome json = run({"POST", "/json/notify", "http://127.0.0.1:8080", "w2", "w2", bytes_of(R"({"id":7})")});
  ASSERT_EQ(json.dispatched.size(), 1u);
  EXPECT_EQ(json.dispatched[0].command, "notify");
  EXPECT_EQ(std::get<nlohmann::json>(json.dispatched[0].body), nlohmann::json({{"id", 7}}));
  EXPECT_EQ(json.dispatched[0].webview_label, "w2");

  const Outcome bytes = run({"POST", "/bytes/notify", "http://127.0.0.1:8080", "main", "main", {0, 255}});
  ASSERT_EQ(bytes.dispatched.size(), 1u);
  EXPECT_EQ(std::get<std::vector<std::uint8_t>>(bytes.dispatched[0].body), (std::vector<std::uint8_t>{0, 255}));
}

// When the dispatcher returns false without replying, the bridge answers with the same text that
// an ACL refusal gives, so the page is never left waiting.
TEST_F(PageCallFixture, UnhandledAdmittedCallIsStillAnswered) {
  const Outcome outcome =
      run({"POST", "/json/get_launch", "korvana-app://korvana.invalid", "main", "main", bytes_of("{}")}, false);
  ASSERT_EQ(outcome.answers.size(), 1u);
  EXPECT_FALSE(outcome.answers[0].first);
  EXPECT_EQ(outcome.answers[0].second, "Command get_launch not allowed by ACL");
}

// bridge_answer maps ok to a status constant and renders the value as JSON text: nullptr gives
// "null", and a string gives a quoted JSON string.
TEST(BridgeAnswer, StatusTellsResolveFromReject) {
  EXPECT_EQ(bridge_answer(true, nullptr).status, kBridgeStatusResolved);
  EXPECT_EQ(bridge_answer(true, nullptr).json, "null");
  EXPECT_EQ(bridge_answer(false, "Invalid address").status, kBridgeStatusRejected);
  EXPECT_EQ(bridge_answer(false, "Invalid address").json, "\"Invalid address\"");
  // Text that is not UTF-8 (a command name as a page sent it) still gives valid JSON.
  EXPECT_TRUE(nlohmann::json::accept(bridge_answer(false, std::string("Command \xff not allowed by ACL")).json));
}

}  // namespace
