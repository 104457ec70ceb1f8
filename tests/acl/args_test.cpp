/*
 * Checks read_required and read_optional against a table of argument bodies. Each ArgCase gives a
 * JSON body or a bytes payload, a command, a key, a target type and whether the key is required,
 * together with either the expected value as JSON text or the exact error text. The test builds a
 * Body and picks the read_as_json instantiation for the type. read_as_json turns the typed result
 * into JSON, so every case is compared the same way. Two suites split the required readings from
 * the optional ones.
 */
#include "platform/ipc/args.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace {

using platform::ipc::Body;
using platform::ipc::read_optional;
using platform::ipc::read_required;

// Type selects which template instantiation of read_as_json runs, and Presence selects between
// read_required and read_optional.
enum class Type { string, u32, boolean };
enum class Presence { required, optional };

struct ArgCase {
  const char* body;  // JSON text of the arguments; nullptr for a raw-bytes payload
  const char* command;
  const char* key;
  Type type;
  Presence presence;
  // The value read, as JSON text ("null" for an absent optional), or the error text.
  std::optional<const char*> value;
  // Every case below sets exactly one of value and error; the test checks value whenever it is
  // present and otherwise compares error.
  std::optional<const char*> error;
};

// gtest uses this printer to name a failing parameter; a null body prints as <bytes> because those
// cases use a raw payload.
std::ostream& operator<<(std::ostream& out, const ArgCase& c) {
  return out << c.command << "." << c.key << " in " << (c.body ? c.body : "<bytes>");
}

template <typename T>
std::expected<nlohmann::json, std::string> read_as_json(const Body& body, const ArgCase& c) {
  if (c.presence == Presence::required) {
    auto value = read_required<T>(body, c.command, c.key);
    if (!value) return std::unexpected(value.error());
    return nlohmann::json(*value);
  }
  auto value = read_optional<T>(body, c.command, c.key);
  if (!value) return std::unexpected(value.error());
  return *value ? nlohmann::json(**value) : nlohmann::json(nullptr);
}

class ArgumentReading : public testing::TestWithParam<ArgCase> {};

TEST_P(ArgumentReading, GivesTheValueOrTheErrorText) {
  const ArgCase& c = GetParam();
  // A null body turns into a three-byte raw payload; its contents do not matter, because those
  // cases expect only the bytes-payload error.
  const Body body = c.body ? Body{nlohmann::json::parse(c.body)} : Body{std::vector<std::uint8_t>{1, 2, 3}};
  std::expected<nlohmann::json, std::string> result;
  // The switch covers every Type value, so result is always overwritten before it is checked.
  switch (c.type) {
    case Type::string: result = read_as_json<std::string>(body, c); break;
    case Type::u32: result = read_as_json<std::uint32_t>(body, c); break;
    case Type::boolean: result = read_as_json<bool>(body, c); break;
  }
  if (c.value) {
    ASSERT_TRUE(result.has_value()) << result.error();
    // Both sides are parsed as JSON, so "4294967295" is compared as a number and R"("")" as an
    // empty string.
    EXPECT_EQ(*result, nlohmann::json::parse(*c.value));
  } else {
    ASSERT_FALSE(result.has_value()) << result->dump();
    EXPECT_EQ(result.error(), *c.error);
  }
}

// Short aliases keep each table row compact.
constexpr auto S = Type::string;
constexpr auto U = Type::u32;
constexpr auto B = Type::boolean;
constexpr auto REQ = Presence::required;
constexpr auto OPT = Presence::optional;
constexpr std::nullopt_t none = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Required, ArgumentReading,
    testing::Values(
        ArgCase{R"({"origin":"https://a.example","x":1})", "set_workspace", "origin", S, REQ, R"("https://a.example")", none},
        ArgCase{R"({"origin":""})", "set_workspace", "origin", S, REQ, R"("")", none},
        ArgCase{R"({})", "set_workspace", "origin", S, REQ, none,
                "invalid args `origin` for command `set_workspace`: command set_workspace missing required key origin"},
        ArgCase{R"({"Origin":"x"})", "set_workspace", "origin", S, REQ, none,
                "invalid args `origin` for command `set_workspace`: command set_workspace missing required key origin"},
        ArgCase{R"([1,2])", "set_workspace", "origin", S, REQ, none,
                "invalid args `origin` for command `set_workspace`: command set_workspace missing required key origin"},
        ArgCase{R"({"origin":5})", "set_workspace", "origin", S, REQ, none,
                "invalid args `origin` for command `set_workspace`: invalid type: integer `5`, expected a string"},
        ArgCase{R"({"origin":null})", "set_workspace", "origin", S, REQ, none,
                "invalid args `origin` for command `set_workspace`: invalid type: null, expected a string"},
        ArgCase{R"({"origin":true})", "set_workspace", "origin", S, REQ, none,
                "invalid args `origin` for command `set_workspace`: invalid type: boolean `true`, expected a string"},
        ArgCase{R"({"origin":-2.5})", "set_workspace", "origin", S, REQ, none,
                "invalid args `origin` for command `set_workspace`: invalid type: floating point `-2.5`, expected a string"},
        ArgCase{R"({"origin":["a"]})", "set_workspace", "origin", S, REQ, none,
                "invalid args `origin` for command `set_workspace`: invalid type: sequence, expected a string"},
        ArgCase{R"({"origin":{"a":1}})", "set_workspace", "origin", S, REQ, none,
                "invalid args `origin` for command `set_workspace`: invalid type: map, expected a string"},
        ArgCase{nullptr, "set_workspace", "origin", S, REQ, none,
                "invalid args `origin` for command `set_workspace`: command set_workspace expected a value for key "
                "origin but the IPC call used a bytes payload"},
        ArgCase{R"({"id":0})", "notify", "id", U, REQ, "0", none},
        ArgCase{R"({"id":4294967295})", "notify", "id", U, REQ, "4294967295", none},
        ArgCase{R"({"id":4294967296})", "notify", "id", U, REQ, none,
                "invalid args `id` for command `notify`: invalid value: integer `4294967296`, expected u32"},
        ArgCase{R"({"id":18446744073709551615})", "notify", "id", U, REQ, none,
                "invalid args `id` for command `notify`: invalid value: integer `18446744073709551615`, expected u32"},
        ArgCase{R"({"id":-1})", "notify", "id", U, REQ, none,
                "invalid args `id` for command `notify`: invalid value: integer `-1`, expected u32"},
        ArgCase{R"({"id":1.5})", "notify", "id", U, REQ, none,
                "invalid args `id` for command `notify`: invalid type: floating point `1.5`, expected u32"},
        ArgCase{R"({"id":2.0})", "notify", "id", U, REQ, none,
                "invalid args `id` for command `notify`: invalid type: floating point `2.0`, expected u32"},
        ArgCase{R"({"id":1e20})", "notify", "id", U, REQ, none,
                "invalid args `id` for command `notify`: invalid type: floating point `1e20`, expected u32"},
        ArgCase{R"({"id":"7"})", "notify", "id", U, REQ, none,
                "invalid args `id` for command `notify`: invalid type: string \"7\", expected u32"},
        ArgCase{R"({"id":null})", "notify", "id", U, REQ, none,
                "invalid args `id` for command `notify`: invalid type: null, expected u32"},
        ArgCase{R"({"title":"a\"b\\c\nd\te\u0001\u007f\u0085é"})", "notify", "title", U, REQ, none,
                "invalid args `title` for command `notify`: invalid type: string \"a\\\"b\\\\c\\nd\\te\\u{1}\\u{7f}"
                "\\u{85}é\", expected u32"},
        ArgCase{R"({"on":false})", "toggle", "on", B, REQ, "false", none},
        ArgCase{R"({"on":"true"})", "toggle", "on", B, REQ, none,
                "invalid args `on` for command `toggle`: invalid type: string \"true\", expected a boolean"},
        ArgCase{R"({"on":1})", "toggle", "on", B, REQ, none,
                "invalid args `on` for command `toggle`: invalid type: integer `1`, expected a boolean"}));

// A missing key and an explicit null both read as absent (null). Key lookup is case-sensitive, so
// "authhost" is absent rather than wrong. A present value of the wrong type, a bytes payload and
// an out-of-range u32 (-3) still fail with the same texts as a required read.
INSTANTIATE_TEST_SUITE_P(
    Optional, ArgumentReading,
    testing::Values(
        ArgCase{R"({"origin":"x"})", "set_workspace", "authHost", S, OPT, "null", none},
        ArgCase{R"({"authHost":null})", "set_workspace", "authHost", S, OPT, "null", none},
        ArgCase{R"({"authHost":""})", "set_workspace", "authHost", S, OPT, R"("")", none},
        ArgCase{R"({"authHost":"sso.example.com"})", "set_workspace", "authHost", S, OPT, R"("sso.example.com")", none},
        ArgCase{R"({"authhost":"sso.example.com"})", "set_workspace", "authHost", S, OPT, "null", none},
        ArgCase{R"({"authHost":5})", "set_workspace", "authHost", S, OPT, none,
                "invalid args `authHost` for command `set_workspace`: invalid type: integer `5`, expected a string"},
        ArgCase{R"({"officeHost":false})", "set_workspace", "officeHost", S, OPT, none,
                "invalid args `officeHost` for command `set_workspace`: invalid type: boolean `false`, expected a "
                "string"},
        ArgCase{nullptr, "set_workspace", "authHost", S, OPT, none,
                "invalid args `authHost` for command `set_workspace`: command set_workspace expected a value for key "
                "authHost but the IPC call used a bytes payload"},
        ArgCase{R"({"id":-3})", "notify", "id", U, OPT, none,
                "invalid args `id` for command `notify`: invalid value: integer `-3`, expected u32"}));

}  // namespace
