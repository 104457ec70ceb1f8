/*
 * Tests validate_workspace and validate_host through tables of inputs. ValidatingOrigin checks how
 * an origin text is trimmed, normalised or refused, with both hosts absent. ValidatingHost checks
 * each host on its own and again as the auth host of validate_workspace, so the two must agree.
 * FirstErrorWins fixes which error comes back when several inputs are wrong. Errors are compared
 * as exact texts against the error constants.
 */
#include "src/workspace/validate_workspace.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/settings/case_name.h"

namespace korvana {
namespace {

using korvana::PrintTo;  // finds it for the cases declared here

// The error constants copied into std::string so that table rows can hold them in their string
// fields.
const std::string kInvalidAddress(kInvalidAddressError);
const std::string kHttpsRequired(kHttpsRequiredError);
const std::string kInvalidHost(kInvalidHostError);

struct OriginCase {
  std::string name;
  std::string input;
  std::string expected;  // the origin, or the error text
  bool valid;
};

// Helpers that set valid, so each table row reads as an accepted or a refused case; for refused
// rows, expected holds the error text.
OriginCase accepted(std::string name, std::string input, std::string origin) {
  return {std::move(name), std::move(input), std::move(origin), true};
}
OriginCase refused(std::string name, std::string input, std::string error) {
  return {std::move(name), std::move(input), std::move(error), false};
}

class ValidatingOrigin : public testing::TestWithParam<OriginCase> {};

TEST_P(ValidatingOrigin, GivesTheOriginOrTheError) {
  const auto result = validate_workspace(GetParam().input, std::nullopt, std::nullopt);
  if (GetParam().valid) {
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->origin, GetParam().expected);
    EXPECT_EQ(result->authHost, std::nullopt);
    EXPECT_EQ(result->officeHost, std::nullopt);
  } else {
    // On an unexpected success, the failure message prints the origin that came back.
    ASSERT_FALSE(result) << result->origin;
    EXPECT_EQ(result.error(), GetParam().expected);
  }
}

// Accepted origins are trimmed of Unicode white space and lowercased, and the path, query and
// fragment are dropped. The default port for the scheme is removed: ':443' disappears on https,
// but ':80' stays on https. Hosts are normalised: loopback forms are expanded or compressed, IPv6
// is compressed and lowered, and a non-ASCII name becomes punycode. Plain http passes only in the
// localhost and loopback cases shown, and other schemes get kHttpsRequired. A user name or
// password refuses the origin, though empty user information is accepted. The scheme is checked
// before credentials.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidatingOrigin,
    testing::Values(
        accepted("trimmed_lowered_default_port_and_rest_dropped",
                 "  HTTPS://192.0.2.7:443/app/?x=1#top \t", "https://192.0.2.7"),
        accepted("explicit_port_kept", "https://192.0.2.7:8443/", "https://192.0.2.7:8443"),
        accepted("http_localhost_with_port", "http://localhost:8080/x", "http://localhost:8080"),
        accepted("http_default_port_dropped", "http://localhost:80", "http://localhost"),
        accepted("http_port_on_https_kept", "https://a.example:80", "https://a.example:80"),
        accepted("upper_case_localhost", "http://LOCALHOST", "http://localhost"),
        accepted("short_ipv4_loopback", "http://127.1", "http://127.0.0.1"),
        accepted("long_ipv6_loopback", "http://[0:0:0:0:0:0:0:1]", "http://[::1]"),
        accepted("ipv6_compressed_and_lowered", "https://[2001:DB8:0::1]:8443/",
                 "https://[2001:db8::1]:8443"),
        accepted("host_lowered", "https://Work.EXAMPLE/", "https://work.example"),
        accepted("idn_host_in_punycode", "https://b\xC3\xBC\x63her.example/",
                 "https://xn--bcher-kva.example"),
        accepted("non_ascii_white_space_trimmed",
                 "\xE3\x80\x80\xE2\x80\x83https://a.example\xC2\xA0\xE2\x81\x9F",
                 "https://a.example"),
        accepted("empty_user_information", "https://@a.example/", "https://a.example"),
        accepted("empty_user_information_with_colon", "https://:@a.example/",
                 "https://a.example"),
        refused("http_elsewhere", "http://192.0.2.7", kHttpsRequired),
        refused("http_other_loopback_address", "http://127.0.0.2", kHttpsRequired),
        refused("http_localhost_subdomain", "http://localhost.example", kHttpsRequired),
        refused("ftp", "ftp://192.0.2.7", kHttpsRequired),
        refused("websocket", "wss://a.example", kHttpsRequired),
        refused("no_host", "data:,hello", kInvalidAddress),
        refused("no_scheme", "localhost:3000", kInvalidAddress),
        refused("relative", "/app", kInvalidAddress),
        refused("empty", "", kInvalidAddress),
        refused("blank", "  \t ", kInvalidAddress),
        refused("only_non_ascii_white_space", "\xE3\x80\x80\xC2\xA0", kInvalidAddress),
        refused("zero_width_space_is_not_trimmed", "\xE2\x80\x8Bhttps://a.example",
                kInvalidAddress),
        refused("bad_port", "https://a.example:99999", kInvalidAddress),
        refused("user_name", "https://user@a.example", kInvalidAddress),
        refused("user_name_and_password", "https://user:pw@a.example", kInvalidAddress),
        refused("password_only", "https://:pw@a.example", kInvalidAddress),
        refused("credentials_on_http_loopback", "http://user@localhost", kInvalidAddress),
        refused("scheme_checked_before_credentials", "http://user@192.0.2.7", kHttpsRequired)),
    CaseName{});

// An absent input and an absent expected value both mean no host; expected is only compared for
// valid rows.
struct HostCase {
  std::string name;
  std::optional<std::string> input;
  std::optional<std::string> expected;  // the stored host, when valid
  bool valid;
};

class ValidatingHost : public testing::TestWithParam<HostCase> {};

TEST_P(ValidatingHost, GivesTheHostOrTheError) {
  // Converted to optional<string_view> for the calls, while the case keeps owning the characters.
  const std::optional<std::string_view> input = GetParam().input;
  const auto result = validate_host(input);
  if (GetParam().valid) {
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, GetParam().expected);
  } else {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), kInvalidHost);
  }
  // validate_workspace takes the host the same way.
  const auto workspace = validate_workspace("https://a.example", input, std::nullopt);
  // The host passed as authHost must be accepted or refused exactly as validate_host decides, and
  // stored in the same form.
  ASSERT_EQ(workspace.has_value(), GetParam().valid);
  if (workspace) {
    EXPECT_EQ(workspace->authHost, GetParam().expected);
  }
}

// 249 letters plus ".com" make 253 bytes, the longest host these cases accept; one more byte is
// refused.
const std::string k253 = std::string(249, 'a') + ".com";

// Empty or white-space-only hosts count as absent. A kept host is only trimmed: its case and label
// structure are left alone, and a bracketed address may carry a port. The length limit applies
// after trimming. Characters outside host syntax, such as underscore, slash, '@', an inner blank,
// non-ASCII letters or NUL, refuse the host.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidatingHost,
    testing::Values(
        HostCase{"absent", std::nullopt, std::nullopt, true},
        HostCase{"empty", "", std::nullopt, true},
        HostCase{"blank", " \t\n", std::nullopt, true},
        HostCase{"only_non_ascii_white_space", "\xE3\x80\x80\xC2\xA0", std::nullopt, true},
        HostCase{"bracketed_with_port_trimmed", " [::1]:8443 ", "[::1]:8443", true},
        HostCase{"case_kept", "LOCALHOST:9000", "LOCALHOST:9000", true},
        HostCase{"label_structure_unchecked", "a..b", "a..b", true},
        HostCase{"non_ascii_white_space_trimmed", "\xE2\x80\x82sso.example\xE3\x80\x80",
                 "sso.example", true},
        HostCase{"exactly_253_bytes", k253, k253, true},
        HostCase{"253_bytes_after_trimming", "  " + k253 + "\xC2\xA0", k253, true},
        HostCase{"254_bytes", k253 + "a", std::nullopt, false},
        HostCase{"underscore", "sso_example.com", std::nullopt, false},
        HostCase{"slash", "a.example/path", std::nullopt, false},
        HostCase{"at_sign", "user@a.example", std::nullopt, false},
        HostCase{"inner_blank", "a .example", std::nullopt, false},
        HostCase{"non_ascii", "b\xC3\xBC\x63her.example", std::nullopt, false},
        HostCase{"zero_width_space_is_not_trimmed", "\xE2\x80\x8B" "a.example", std::nullopt,
                 false},
        HostCase{"nul", std::string("a\0b", 3), std::nullopt, false}),
    CaseName{});

struct OrderCase {
  std::string name;
  std::string origin;
  std::optional<std::string> auth_host;
  std::optional<std::string> office_host;
  std::string error;
};

class FirstErrorWins : public testing::TestWithParam<OrderCase> {};

TEST_P(FirstErrorWins, ReportsOnlyTheFirstFailure) {
  const auto result =
      validate_workspace(GetParam().origin, GetParam().auth_host, GetParam().office_host);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), GetParam().error);
}

// A bad origin or scheme is reported before any host is looked at. Two bad hosts give a single
// kInvalidHost, and a bad office host is still caught after a valid auth host.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstErrorWins,
    testing::Values(
        OrderCase{"invalid_origin_before_hosts", "not a url", "a_b", "c_d", kInvalidAddress},
        OrderCase{"scheme_before_hosts", "http://192.0.2.7", "a_b", std::nullopt, kHttpsRequired},
        OrderCase{"both_hosts_invalid", "https://a.example", "a_b", "c/d", kInvalidHost},
        OrderCase{"office_host_after_valid_auth_host", "https://a.example", "sso.example", "c/d",
                  kInvalidHost}),
    CaseName{});

// Both hosts are trimmed of ASCII and non-ASCII white space just as the origin is, while the
// origin also loses its trailing slash.
TEST(ValidateWorkspace, KeepsBothHostsTrimmed) {
  const auto result = validate_workspace(" https://127.0.0.1:8443/ ", " 127.0.0.1:8444\n",
                                         "\xE3\x80\x80" "docs.example");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, (Workspace{"https://127.0.0.1:8443", "127.0.0.1:8444", "docs.example"}));
}

}  // namespace
}  // namespace korvana
