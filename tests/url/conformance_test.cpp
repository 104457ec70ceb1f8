// Conformance against the web-platform-tests URL data; each data file is a table of cases.
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/url/url.h"
#include "wpt_data.h"

namespace korvana::url_test {
namespace {

using nlohmann::json;
using platform::url::Url;

// Collects the mismatches of one case.
class CaseCheck {
 public:
  // Adds one line only when the strings differ and quotes both sides, so a case whose checks all
  // match leaves problems_ empty.
  void equal(std::string_view what, const std::string& actual, const std::string& expected) {
    if (actual != expected) {
      problems_.push_back(std::string(what) + ": got \"" + actual + "\", want \"" + expected + "\"");
    }
  }
  void fail(std::string message) { problems_.push_back(std::move(message)); }
  [[nodiscard]] bool passed() const { return problems_.empty(); }
  // Puts each problem on its own indented line, so one ADD_FAILURE shows every mismatch of a case
  // under its name.
  [[nodiscard]] std::string report() const {
    std::string out;
    for (const auto& problem : problems_) {
      out += "\n  " + problem;
    }
    return out;
  }

 private:
  std::vector<std::string> problems_;
};

// Keeps the passed/total figure of a data file and prints it when the test ends.
class Tally {
 public:
  explicit Tally(std::string file) : file_(std::move(file)) {}
  Tally(const Tally&) = delete;
  Tally& operator=(const Tally&) = delete;
  // The figures are printed from the destructor, so a tally that lives for a whole test body still
  // reports if an ASSERT returns early. Skipped cases are counted apart and are not part of
  // total_.
  ~Tally() {
    std::cout << "[ figures  ] " << file_ << ": " << passed_ << "/" << total_ << " passed";
    if (skipped_ > 0) {
      std::cout << " (" << skipped_ << " not run: " << skip_reason_ << ")";
    }
    std::cout << std::endl;
    ::testing::Test::RecordProperty("passed", std::to_string(passed_));
    ::testing::Test::RecordProperty("total", std::to_string(total_));
  }
  // Every recorded case counts toward total_. A failing one also raises a non-fatal failure naming
  // the file and the case, so the loop continues and reports all failures.
  void record(const std::string& name, const CaseCheck& check) {
    ++total_;
    if (check.passed()) {
      ++passed_;
    } else {
      ADD_FAILURE() << file_ << " case " << name << check.report();
    }
  }
  // Only the latest reason is kept. The one caller here always passes the same text.
  void skip(std::string reason) {
    ++skipped_;
    skip_reason_ = std::move(reason);
  }

 private:
  std::string file_;
  int passed_ = 0;
  int total_ = 0;
  int skipped_ = 0;
  std::string skip_reason_;
};

// Non-string values, such as a null base, become an empty string instead of throwing from get.
std::string str(const json& value) { return value.is_string() ? value.get<std::string>() : ""; }

// search() includes its leading '?', which is stripped; an empty search gives an empty query.
// Parsing then serialising makes the text comparable with the data's searchParams. For example,
// "?a=b%20c" gives the pair ("a", "b c") and then "a=b+c".
std::string search_params_of(const Url& url) {
  const std::string search = url.search();
  const std::string_view query = search.empty() ? std::string_view{} : std::string_view(search).substr(1);
  return platform::url::serialize_form_urlencoded(platform::url::parse_form_urlencoded(query));
}

using Getter = std::string (Url::*)() const;
// Ties an attribute name used as a key in the data files to the Url getter and setter, so cases
// can reach any attribute through its JSON key.
struct Attribute {
  std::string_view name;
  Getter get;
  void (Url::*set)(std::string_view);
};

// Holds only attributes with both a getter and a setter. origin and searchParams are checked
// separately in check_success_case.
constexpr Attribute kAttributes[] = {
    {"href", &Url::href, &Url::set_href},
    {"protocol", &Url::protocol, &Url::set_protocol},
    {"username", &Url::username, &Url::set_username},
    {"password", &Url::password, &Url::set_password},
    {"host", &Url::host, &Url::set_host},
    {"hostname", &Url::hostname, &Url::set_hostname},
    {"port", &Url::port, &Url::set_port},
    {"pathname", &Url::pathname, &Url::set_pathname},
    {"search", &Url::search, &Url::set_search},
    {"hash", &Url::hash, &Url::set_hash},
};

// Linear search over the ten entries, returning nullptr for an unknown name. Callers turn that
// into an assertion or a case failure.
const Attribute* find_attribute(std::string_view name) {
  for (const Attribute& attribute : kAttributes) {
    if (attribute.name == name) {
      return &attribute;
    }
  }
  return nullptr;
}

// Loads a data file or skips the calling test when the shared folder is absent.
#define LOAD_OR_SKIP(var, file)                                                         \
  if (!std::filesystem::exists(wpt_dir())) {                                            \
    GTEST_SKIP() << "conformance data folder " << wpt_dir() << " is absent";           \
  }                                                                                     \
  const auto var##_loaded = load_wpt_file(file);                                       \
  ASSERT_TRUE(var##_loaded.has_value()) << var##_loaded.error();                        \
  const json& var = *var##_loaded

// With no base, an input expected to fail must be refused three ways: parsed alone, used as a
// base, and given to the href setter. With a base, only the direct parse is checked.
void check_failure_case(const json& test, CaseCheck& check) {
  const std::string input = test["input"];
  const auto parsed = test["base"].is_null() ? Url::parse(input)
                                             : Url::parse(input, str(test["base"]));
  if (parsed) {
    check.fail("parsed as \"" + parsed->href() + "\", want failure");
  }
  if (test["base"].is_null()) {
    // A string that fails to parse alone cannot serve as a base either.
    if (Url::parse("about:blank", input)) {
      check.fail("accepted as a base URL");
    }
    // Nor can the href setter take it.
    auto url = Url::parse("about:blank");
    if (!url) {
      check.fail("about:blank does not parse");
      return;
    }
    // A refused href setter must leave the URL as it was, so href must still read about:blank.
    url->set_href(input);
    check.equal("href after a refused href setter", url->href(), "about:blank");
  }
}

// Compares only the attributes a case lists, then origin and searchParams when present. Finally
// the href must re-parse to itself.
void check_success_case(const json& test, CaseCheck& check) {
  const std::string input = test["input"];
  const auto parsed = test["base"].is_null() ? Url::parse(input)
                                             : Url::parse(input, str(test["base"]));
  if (!parsed) {
    check.fail("failed to parse: " + parsed.error().message);
    return;
  }
  for (const Attribute& attribute : kAttributes) {
    if (test.contains(attribute.name)) {
      // The JSON value converts to std::string for the comparison; a non-string expected value
      // would throw here.
      check.equal(attribute.name, ((*parsed).*attribute.get)(), test[attribute.name]);
    }
  }
  if (test.contains("origin")) {
    check.equal("origin", parsed->origin(), test["origin"]);
  }
  if (test.contains("searchParams")) {
    check.equal("searchParams", search_params_of(*parsed), test["searchParams"]);
  }
  // The serialisation must read back as itself.
  const auto again = Url::parse(parsed->href());
  if (!again) {
    check.fail("href does not parse again: " + again.error().message);
  } else {
    check.equal("href after re-parsing", again->href(), parsed->href());
  }
}

TEST(UrlConformance, UrlTestData) {
  LOAD_OR_SKIP(cases, "urltestdata.json");
  Tally tally("urltestdata.json");
  // Non-object entries are comment strings in the data. Each case is named by its full JSON dump,
  // so a failure can be traced to its entry.
  for (const json& test : cases) {
    if (!test.is_object()) {
      continue;  // comment
    }
    CaseCheck check;
    // value() treats a missing "failure" key as false, so a case without the key is checked as a
    // success.
    if (test.value("failure", false)) {
      check_failure_case(test, check);
    } else {
      check_success_case(test, check);
    }
    tally.record(test.dump(), check);
  }
}

// The file is an object keyed by attribute name, each holding cases with href, new_value and
// expected. The "comment" key holds no cases.
TEST(UrlConformance, SettersTests) {
  LOAD_OR_SKIP(data, "setters_tests.json");
  Tally tally("setters_tests.json");
  for (const auto& [attribute_name, cases] : data.items()) {
    if (attribute_name == "comment") {
      continue;
    }
    const Attribute* attribute = find_attribute(attribute_name);
    // ASSERT stops the whole test at an attribute the table lacks, since none of its cases could
    // be run.
    ASSERT_NE(attribute, nullptr) << "unknown attribute " << attribute_name;
    for (const json& test : cases) {
      CaseCheck check;
      auto url = Url::parse(test["href"].get<std::string>());
      if (!url) {
        check.fail("start URL does not parse: " + url.error().message);
      } else {
        ((*url).*attribute->set)(test["new_value"].get<std::string>());
        // Only keys listed under expected are compared; other attributes may change freely after
        // the setter.
        for (const auto& [key, expected] : test["expected"].items()) {
          const Attribute* getter = find_attribute(key);
          if (getter == nullptr) {
            check.fail("unknown expected key " + key);
            continue;
          }
          check.equal(key, ((*url).*getter->get)(), expected);
        }
      }
      tally.record(attribute_name + " " + test.dump(), check);
    }
  }
}

TEST(UrlConformance, ToAscii) {
  LOAD_OR_SKIP(cases, "toascii.json");
  Tally tally("toascii.json");
  for (const json& test : cases) {
    if (!test.is_object()) {
      continue;
    }
    CaseCheck check;
    const std::string input = test["input"];
    const bool fails = test["output"].is_null();
    const std::string output = fails ? std::string() : test["output"].get<std::string>();
    const auto parsed = Url::parse("https://" + input + "/x");
    if (fails) {
      if (parsed) {
        check.fail("URL parsed as \"" + parsed->href() + "\", want failure");
      }
    } else if (!parsed) {
      check.fail("URL failed to parse: " + parsed.error().message);
    } else {
      check.equal("host", parsed->host(), output);
      check.equal("hostname", parsed->hostname(), output);
      check.equal("pathname", parsed->pathname(), "/x");
      check.equal("href", parsed->href(), "https://" + output + "/x");
    }
    for (const std::string_view setter : {"host", "hostname"}) {
      const Attribute* attribute = find_attribute(setter);
      auto url = Url::parse("https://x/x");
      ASSERT_TRUE(url.has_value());
      ((*url).*attribute->set)(input);
      // The setters start from host "x", so "x" is exactly what a refused value must leave behind.
      check.equal(std::string(setter) + " setter", ((*url).*attribute->get)(), fails ? "x" : output);
    }
    tally.record(test.dump(), check);
  }
}

// Each input is put in both the query and the fragment, but only search is compared, prefixed with
// '?'. Non-UTF-8 expectations are counted as skipped, not as passed or failed.
TEST(UrlConformance, PercentEncoding) {
  LOAD_OR_SKIP(cases, "percent-encoding.json");
  Tally tally("percent-encoding.json");
  for (const json& test : cases) {
    if (!test.is_object()) {
      continue;
    }
    const std::string input = test["input"];
    for (const auto& [encoding, expected] : test["output"].items()) {
      if (encoding != "utf-8") {
        // The URL parser's query encoding is always UTF-8 here; other encodings belong to
        // documents in legacy encodings.
        tally.skip("query encodings other than UTF-8");
        continue;
      }
      CaseCheck check;
      // The host is a fixed placeholder; only the query's encoding matters for the comparison.
      const auto parsed = Url::parse("https://doesnotmatter.invalid/?" + input + "#" + input);
      if (!parsed) {
        check.fail("failed to parse: " + parsed.error().message);
      } else {
        check.equal("search", parsed->search(), "?" + expected.get<std::string>());
      }
      tally.record(test.dump(), check);
    }
  }
}

}  // namespace
}  // namespace korvana::url_test
