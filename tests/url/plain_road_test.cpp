// The parser's plain road against its state machine: wherever the road takes an input, the record
// must be the one the states give; where it declines, the states parse as before.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/url/parser.h"
#include "platform/url/url.h"
#include "wpt_data.h"

namespace korvana::url_test {
namespace {

using platform::url::Url;
using platform::url::detail::BasicParser;

// Empty when the road declines `input` or agrees with the states; else what differs.
std::string disagreement(std::string_view input, const Url* base = nullptr) {
  const auto plain = BasicParser::parse_plain(input);
  if (!plain) {
    return {};
  }
  const auto states = BasicParser::parse_by_states(input, base);
  if (!states) {
    return "the road gives " + plain->href() + ", the states fail: " + states.error().message;
  }
  if (*plain != *states) {
    return "the road gives " + plain->href() + ", the states " + states->href();
  }
  return {};
}

TEST(UrlPlainRoad, TakesTheCommonCasesAsTheStatesDo) {
  const char* const taken[] = {
      "https://workspace.example.com/",
      "https://workspace.example.com",
      "https://Workspace.EXAMPLE.com/Inbox",
      "http://localhost:8080/api/workspace-info",
      "http://127.0.0.1:3000/health",
      "https://example.com:443/default-port",
      "http://example.com:/empty-port",
      "wss://push.example.com:00000080/socket?token=abc",
      "ftp://files.example.org:21/pub/",
      "https://cdn.example.net/static/js/app.3f9c2d1e.chunk.js",
      "https://example.com?only=query",
      "https://example.com#only-fragment",
      "https://example.com/a?#",
      "https://example.com/p%20q?x=%41#%42",
      "https://my_host.example/xn--nxasmq6b/",
      "https://xn--nxasmq6b.example/",
      "https://example.com/path?q=a#frag#more",
      "https://example.com/...?q=..",
  };
  for (const char* input : taken) {
    EXPECT_TRUE(BasicParser::parse_plain(input).has_value()) << input;
    EXPECT_EQ(disagreement(input), "") << input;
  }
}

TEST(UrlPlainRoad, LeavesToTheStatesWhatTheyWouldRewriteOrRefuse) {
  const char* const declined[] = {
      "HTTPS://example.com/",              // scheme to lower-case
      "file:///etc/hosts",                 // file rules
      "https:example.com",                 // no slashes
      "https:///example.com",              // slashes to skip
      "https://user:pw@example.com/",      // credentials
      "https://[::1]/",                    // IPv6
      "https://example.com\\path",         // backslash as slash
      "https://example.com/a\\b",
      "https://ex%41mple.com/",            // host to decode
      "https://b\xC3\xBC" "cher.example/", // to map through IDNA
      "https://example.com/a b",           // to trim, remove or encode
      " https://example.com/",
      "https://exa\tmple.com/",
      "https://example.com/a/./b",         // dot segments
      "https://example.com/a/../b",
      "https://example.com/a/%2e/b",
      "https://example.com/a/%2E%2e",
      "https://example.com/{x}",           // path to encode
      "https://example.com/?q=\"'",        // query to encode
      "https://example.com/#`",            // fragment to encode
      "https://127.1/",                    // IPv4 forms
      "https://0x7f.0.0.1/",
      "https://127.000.0.1/",
      "https://256.0.0.1/",
      "https://1.2.3.4.5/",
      "https://example.123/",
      "https://example.com./",             // empty labels
      "https://a..b/",
      "https://:443/",                     // empty host
      "https://example.com:65536/",        // port out of range
      "https://example.com:8o/",
      "https://example.com:99999999999999999999/",
  };
  for (const char* input : declined) {
    EXPECT_FALSE(BasicParser::parse_plain(input).has_value()) << input;
  }
}

// Every printable ASCII byte put in every place of a few plain URLs: a road that takes what it
// should not shows here as a disagreement with the states.
TEST(UrlPlainRoad, AgreesWithTheStatesOnEveryOneByteChange) {
  const std::string seeds[] = {
      "https://a.example.com:8443/p/q.html?x=1&y=2#top",
      "http://10.0.0.1:80/x/y/",
      "ws://h/%2/.e?%#%",
  };
  for (const std::string& seed : seeds) {
    for (std::size_t at = 0; at <= seed.size(); ++at) {
      for (int byte = ' '; byte < 0x7f; ++byte) {
        std::string replaced = seed;
        std::string inserted = seed;
        if (at < seed.size()) {
          replaced[at] = static_cast<char>(byte);
        }
        inserted.insert(at, 1, static_cast<char>(byte));
        for (const std::string& input : {replaced, inserted}) {
          const std::string problem = disagreement(input);
          ASSERT_EQ(problem, "") << input;
        }
      }
    }
  }
}

TEST(UrlPlainRoad, AgreesWithTheStatesOnTheConformanceData) {
  if (!std::filesystem::exists(wpt_dir())) {
    GTEST_SKIP() << "conformance data folder " << wpt_dir() << " is absent";
  }
  const auto cases = load_wpt_file("urltestdata.json");
  ASSERT_TRUE(cases.has_value()) << cases.error();
  for (const nlohmann::json& test : *cases) {
    if (!test.is_object()) {
      continue;
    }
    const std::string input = test["input"];
    std::optional<Url> base;
    if (test["base"].is_string()) {
      auto parsed = Url::parse(test["base"].get<std::string>());
      if (!parsed) {
        continue;
      }
      base = *std::move(parsed);
    }
    EXPECT_EQ(disagreement(input, base ? &*base : nullptr), "") << input;
  }
}

}  // namespace
}  // namespace korvana::url_test
