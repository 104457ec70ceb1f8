// Plain platform values: versions, XDG folders, the asset origin and page-call answers.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/asset.h"
#include "platform/app/invoke.h"
#include "platform/app/semver.h"
#include "platform/paths/known_folders.h"

namespace {

// Each valid string is checked against the expected aggregate, whose last two members hold the
// text after '-' (pre-release) and after '+' (build metadata), with empty strings when a part is
// absent.
TEST(SemVerTest, ParsesValidVersions) {
  struct Case {
    const char* text;
    platform::SemVer expected;
  };
  const Case cases[] = {
      {"0.1.0", {0, 1, 0, "", ""}},
      {"1.2.3", {1, 2, 3, "", ""}},
      {"10.20.30", {10, 20, 30, "", ""}},
      {"1.0.0-alpha", {1, 0, 0, "alpha", ""}},
      {"1.0.0-alpha.1", {1, 0, 0, "alpha.1", ""}},
      {"1.0.0-0.3.7", {1, 0, 0, "0.3.7", ""}},
      {"1.0.0-x-y-z.--", {1, 0, 0, "x-y-z.--", ""}},
      {"1.0.0+20130313144700", {1, 0, 0, "", "20130313144700"}},
      {"1.0.0-beta+exp.sha.5114f85", {1, 0, 0, "beta", "exp.sha.5114f85"}},
      {"1.0.0+21AF26D3---117B344092BD", {1, 0, 0, "", "21AF26D3---117B344092BD"}},
      {"1.0.0+001", {1, 0, 0, "", "001"}},  // build metadata may have leading zeros
  };
  for (const Case& c : cases) {
    const auto parsed = platform::parse_semver(c.text);
    // ASSERT ends this test at the first failure, so a missing value is never dereferenced on the
    // next line, and the parser's error text is printed with the input.
    ASSERT_TRUE(parsed.has_value()) << c.text << ": " << parsed.error();
    EXPECT_EQ(*parsed, c.expected) << c.text;
  }
}

// These cover missing or extra numeric parts, leading zeros in numbers and in a numeric
// pre-release identifier ("01", unlike build "001" above), empty or dangling identifiers,
// non-ASCII and '_' characters, surrounding spaces, a 'v' prefix, and a major number larger than
// any 64-bit integer.
TEST(SemVerTest, RejectsInvalidVersions) {
  const char* cases[] = {
      "",        "1",          "1.2",      "1.2.3.4",   "01.1.1",   "1.01.1",  "1.1.01",
      "1.2.-3",  "a.b.c",      "1.2.3-",   "1.2.3+",    "1.2.3-01", "1.2.3-a..b",
      "1.2.3-é", "1.2.3+a_b",  " 1.2.3",   "1.2.3 ",    "v1.2.3",   "1..3",
      "99999999999999999999.0.0",
  };
  for (const char* text : cases) {
    EXPECT_FALSE(platform::parse_semver(text).has_value()) << '"' << text << '"';
  }
}

// The environment and the account lookup are injected, so no real variables are touched. An
// absolute XDG value wins. A relative or empty one falls back to a default under the home folder.
// The runtime folder has no default and stays empty. HOME beats the account's home, which serves
// only when HOME is absent or relative.
TEST(KnownFoldersTest, FollowsTheXdgBaseDirectoryRules) {
  using Env = std::map<std::string, std::string>;
  struct Case {
    const char* name;
    Env env;
    const char* account_home;  // the password database's entry; null: no entry
    bool ok;
    platform::KnownFolders expected;
  };
  // For example, "relative HOME" ignores "home/u" and takes /var/u from the account, giving
  // /var/u/.config, but keeps the absolute cache folder /k. "no home" fails because the data and
  // cache defaults need a home; "no home but every folder given" needs none.
  const Case cases[] = {
      {"defaults under home", {{"HOME", "/home/u"}}, nullptr, true,
       {"/home/u/.config", "/home/u/.local/share", "/home/u/.cache", ""}},
      {"explicit folders",
       {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/c"}, {"XDG_DATA_HOME", "/d"},
        {"XDG_CACHE_HOME", "/k"}, {"XDG_RUNTIME_DIR", "/run/user/7"}},
       nullptr, true, {"/c", "/d", "/k", "/run/user/7"}},
      {"relative and empty values are ignored",
       {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "rel/c"}, {"XDG_DATA_HOME", ""},
        {"XDG_RUNTIME_DIR", "run"}},
       nullptr, true,
       {"/home/u/.config", "/home/u/.local/share", "/home/u/.cache", ""}},
      {"no home but every folder given",
       {{"XDG_CONFIG_HOME", "/c"}, {"XDG_DATA_HOME", "/d"}, {"XDG_CACHE_HOME", "/k"}}, nullptr,
       true, {"/c", "/d", "/k", ""}},
      {"HOME wins over the account's home", {{"HOME", "/home/u"}}, "/var/u", true,
       {"/home/u/.config", "/home/u/.local/share", "/home/u/.cache", ""}},
      {"no variables: the account's home", {}, "/var/u", true,
       {"/var/u/.config", "/var/u/.local/share", "/var/u/.cache", ""}},
      {"relative HOME: the account's home", {{"HOME", "home/u"}, {"XDG_CACHE_HOME", "/k"}},
       "/var/u", true, {"/var/u/.config", "/var/u/.local/share", "/k", ""}},
      {"no home", {{"XDG_CONFIG_HOME", "/c"}}, nullptr, false, {}},
      {"relative home", {{"HOME", "home/u"}}, nullptr, false, {}},
      {"relative account home", {}, "var/u", false, {}},
  };
  for (const Case& c : cases) {
    // The first lambda returns nullopt for an absent name but an empty string for a variable set
    // to "", so the two cases stay distinct. The second lambda returns the account's home, or
    // nullopt for no entry.
    const auto folders = platform::known_folders_from(
        [&c](std::string_view name) -> std::optional<std::string> {
          const auto found = c.env.find(std::string(name));
          return found == c.env.end() ? std::nullopt : std::optional(found->second);
        },
        [&c]() -> std::optional<std::string> {
          return c.account_home == nullptr ? std::nullopt : std::optional<std::string>(c.account_home);
        });
    // When a case expects failure, its default-built expected folders are never compared.
    ASSERT_EQ(folders.has_value(), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(folders->config_home, c.expected.config_home) << c.name;
      EXPECT_EQ(folders->data_home, c.expected.data_home) << c.name;
      EXPECT_EQ(folders->cache_home, c.expected.cache_home) << c.name;
      EXPECT_EQ(folders->runtime_dir, c.expected.runtime_dir) << c.name;
    }
  }
}

// Unsets an environment variable and sets it back when it goes.
class UnsetVariable {
 public:
  // The value is copied before unsetenv, since getenv's pointer need not survive a later
  // environment change. A variable that was unset at the start stays unset afterwards.
  explicit UnsetVariable(const char* name) : name_(name) {
    if (const char* value = std::getenv(name)) {
      saved_ = value;
    }
    unsetenv(name);
  }
  ~UnsetVariable() {
    if (saved_) {
      setenv(name_, saved_->c_str(), 1);
    }
  }
  // With copying deleted, no two objects can both restore the same variable. The array below is
  // still built from temporaries through guaranteed copy elision.
  UnsetVariable(const UnsetVariable&) = delete;
  UnsetVariable& operator=(const UnsetVariable&) = delete;

 private:
  // Not copied: the caller's string must outlive the object, as the literals used here do.
  const char* name_;
  std::optional<std::string> saved_;
};

// A start with a cleared environment (a system service, `env -i`) still finds the folders.
TEST(KnownFoldersTest, WithoutHomeAndXdgVariablesTheAccountsHomeServes) {
  // The account's home comes from the password database for the real user id, which is the source
  // the function must fall back to once the variables are gone.
  const passwd* account = getpwuid(getuid());
  ASSERT_NE(account, nullptr);
  const std::filesystem::path account_home = account->pw_dir;
  // The array's elements are destroyed when the test ends, putting the variables back in reverse
  // order. XDG_RUNTIME_DIR is left alone and not checked.
  const UnsetVariable unset[] = {UnsetVariable("HOME"), UnsetVariable("XDG_CONFIG_HOME"),
                                 UnsetVariable("XDG_DATA_HOME"), UnsetVariable("XDG_CACHE_HOME")};
  const auto folders = platform::known_folders_from_environment();
  ASSERT_TRUE(folders.has_value()) << folders.error();
  EXPECT_EQ(folders->config_home, account_home / ".config");
  EXPECT_EQ(folders->data_home, account_home / ".local" / "share");
  EXPECT_EQ(folders->cache_home, account_home / ".cache");
}

// A leading slash is not doubled, a query string passes through, and an empty path maps to the
// origin's root.
TEST(AssetOriginTest, AppPathsBecomeUrlsOnTheLocalOrigin) {
  struct Case {
    const char* path;
    const char* url;
  };
  const Case cases[] = {
      {"index.html", "korvana-app://korvana.invalid/index.html"},
      {"/index.html", "korvana-app://korvana.invalid/index.html"},
      {"index.html?setup=1", "korvana-app://korvana.invalid/index.html?setup=1"},
      {"", "korvana-app://korvana.invalid/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::asset_url(c.path), c.url);
  }
}

// The copy shares delivery state with the original. Answering through the copy marks the original
// as responded, and the later reject and resolve through either one are dropped, so the callback
// runs once with (true, true).
TEST(ResponderTest, OnlyTheFirstAnswerIsDelivered) {
  std::vector<std::pair<bool, nlohmann::ordered_json>> replies;
  platform::Responder responder(
      [&replies](bool ok, nlohmann::ordered_json value) { replies.emplace_back(ok, std::move(value)); });
  platform::Responder copy = responder;
  EXPECT_FALSE(responder.responded());
  copy.resolve(true);
  responder.reject("too late");
  copy.resolve(false);
  EXPECT_TRUE(responder.responded());
  ASSERT_EQ(replies.size(), 1U);
  EXPECT_TRUE(replies[0].first);
  EXPECT_EQ(replies[0].second, true);
}

}  // namespace
