// Bad input: random and mutated inputs must never crash, and every serialisation must read back
// as itself (the Standard's parse/serialise round trip).
#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/url/url.h"
#include "wpt_data.h"

namespace korvana::url_test {
namespace {

using platform::url::Url;

constexpr unsigned kSeed = 20261212;
constexpr int kRandomInputs = 100000;
constexpr int kMutatedInputs = 100000;
constexpr std::size_t kMaxRandomLength = 48;
constexpr int kMaxMutations = 4;
constexpr std::size_t kMaxFailuresShown = 10;

// Bytes that steer the parser, weighted above plain letters; high bytes make ill-formed UTF-8.
constexpr std::string_view kInterestingBytes =
    ":/\\?#@[]%.0123456789xXaAzZ \t\n\r|^<>\"'`{}+&=;,!$~-_"
    "\x00\x01\x1f\x7f\x80\xbf\xc0\xc3\xa9\xe2\x82\xac\xed\xa0\xf0\x9f\xf4\xf5\xff";

const std::vector<std::string> kSeedInputs = {
    "https://user:pass@example.com:8080/a/b/../c?x=1&y=2#frag",
    "http://127.1/", "http://0x7f.0.0.1:80/", "http://[::ffff:1.2.3.4]/",
    "http://[1:0::]/", "file:///C:/dir/../x", "file://host/share/x", "file:c:\\a\\b",
    "non-special://host:1/p?q#f", "sc:opaque path?q#f", "blob:https://a.example/uuid",
    "https://b\xC3\xBC" "cher.de/", "https://xn--nxasmm1c.com/", "javascript:alert(1)",
    "//relative/path", "/abs", "?q", "#f", "..", "./a:b", "data:text/plain,hi",
    "wss://host.example:443/socket", "mailto:a@b.c", "sc://\xE2\x80\xA0/",
};

const std::vector<std::string> kBases = {
    "https://example.com/dir/file?q#f", "file:///C:/dir/file", "sc://host/dir/", "sc:opaque",
    "file://server/share/", "http://[::1]:8080/",
};

std::vector<std::string> seed_inputs() {
  std::vector<std::string> seeds = kSeedInputs;
  const auto data = load_wpt_file("urltestdata.json");
  if (data) {
    for (const auto& test : *data) {
      if (test.is_object()) {
        seeds.push_back(test["input"].get<std::string>());
      }
    }
  }
  return seeds;
}

class Fuzzer {
 public:
  std::string random_input() {
    std::string out(pick(kMaxRandomLength + 1), '\0');
    for (char& c : out) {
      c = random_byte();
    }
    return out;
  }

  std::string mutate(std::string input) {
    const std::size_t count = 1 + pick(kMaxMutations);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t pos = input.empty() ? 0 : pick(input.size());
      switch (pick(4)) {
        case 0: input.insert(input.begin() + static_cast<std::ptrdiff_t>(pos), random_byte()); break;
        case 1:
          if (!input.empty()) {
            input.erase(pos, 1);
          }
          break;
        case 2:
          if (!input.empty()) {
            input[pos] = random_byte();
          }
          break;
        default: input.insert(pos, input.substr(pick(input.size() + 1))); break;
      }
    }
    return input;
  }

  std::size_t pick(std::size_t bound) {
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(engine_);
  }

 private:
  char random_byte() {
    if (pick(3) == 0) {
      return static_cast<char>(pick(256));
    }
    return kInterestingBytes[pick(kInterestingBytes.size())];
  }

  std::mt19937 engine_{kSeed};
};

// The getters must reassemble into href, as the API's attributes describe the same record.
std::string reassemble(const Url& url) {
  std::string out = url.protocol();
  if (url.has_host()) {
    out += "//";
    if (url.has_credentials()) {
      out += url.username();
      if (!url.password().empty()) {
        out += ":" + url.password();
      }
      out += "@";
    }
    out += url.host();
  } else if (!url.has_opaque_path() && url.pathname().starts_with("//")) {
    out += "/.";
  }
  out += url.pathname();
  return out;
}

// The record's invariants: what no parse or setter may break.
std::string broken_invariant(const Url& url) {
  const std::string& scheme = url.scheme();
  if (scheme.empty() || scheme.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789+-.") !=
                            std::string::npos) {
    return "scheme \"" + scheme + "\" is not a lower-case scheme";
  }
  if (url.is_special() && !url.has_host()) {
    return "special URL without a host";
  }
  if (url.has_opaque_path() && url.has_host()) {
    return "opaque path with a host";
  }
  if (url.is_special() && !url.has_opaque_path() && !url.pathname().starts_with('/')) {
    return "special URL with path \"" + url.pathname() + "\"";
  }
  const auto reparsed_port = Url::parse(url.scheme() + "://h:" + url.port());
  if (url.port_number() && reparsed_port && !reparsed_port->port_number()) {
    return "default port " + url.port() + " kept";
  }
  if ((url.has_credentials() || url.port_number()) && url.hostname().empty()) {
    return "credentials or port without a host";
  }
  return {};
}

// Checks one parsed URL; returns a description of the first problem, or "" when sound.
std::string problem_with(const Url& url) {
  if (auto broken = broken_invariant(url); !broken.empty()) {
    return broken + " in \"" + url.href() + "\"";
  }
  const std::string href = url.href();
  const auto again = Url::parse(href);
  if (!again) {
    return "href \"" + href + "\" does not parse: " + again.error().message;
  }
  if (again->href() != href) {
    return "href \"" + href + "\" reads back as \"" + again->href() + "\"";
  }
  const std::string prefix = reassemble(url);
  if (!href.starts_with(prefix)) {
    return "getters give \"" + prefix + "\" for href \"" + href + "\"";
  }
  return {};
}

class Problems {
 public:
  void check(const std::string& input, const std::string& what, const std::string& problem) {
    if (problem.empty()) {
      return;
    }
    if (++count_ <= kMaxFailuresShown) {
      ADD_FAILURE() << what << " of input \"" << input << "\": " << problem;
    }
  }
  ~Problems() {
    if (count_ > kMaxFailuresShown) {
      ADD_FAILURE() << count_ << " problems in all";
    }
  }

 private:
  std::size_t count_ = 0;
};

using Setter = void (Url::*)(std::string_view);
constexpr std::array<Setter, 10> kSetters = {
    &Url::set_href, &Url::set_protocol, &Url::set_username, &Url::set_password, &Url::set_host,
    &Url::set_hostname, &Url::set_port, &Url::set_pathname, &Url::set_search, &Url::set_hash};

void exercise(const std::string& input, Fuzzer& fuzzer, Problems& problems) {
  // A buffer of the input's exact size lets AddressSanitizer catch any read past its end.
  const auto exact = std::make_unique<char[]>(input.size());
  std::copy(input.begin(), input.end(), exact.get());
  const auto url = Url::parse(std::string_view(exact.get(), input.size()));
  if (url) {
    problems.check(input, "parse", problem_with(*url));
    (void)url->origin();
    // A setter given arbitrary text must leave a URL that still reads back as itself.
    Url changed = *url;
    (changed.*kSetters[fuzzer.pick(kSetters.size())])(fuzzer.mutate(input));
    problems.check(input, "setter", problem_with(changed));
  }
  const std::string& base_text = kBases[fuzzer.pick(kBases.size())];
  const auto relative = Url::parse(std::string_view(exact.get(), input.size()), base_text);
  if (relative) {
    problems.check(input, "parse against " + base_text, problem_with(*relative));
  }
}

TEST(UrlRobustness, RandomBytesParseAndReadBack) {
  Fuzzer fuzzer;
  Problems problems;
  for (int i = 0; i < kRandomInputs; ++i) {
    exercise(fuzzer.random_input(), fuzzer, problems);
  }
}

TEST(UrlRobustness, MutatedInputsParseAndReadBack) {
  Fuzzer fuzzer;
  Problems problems;
  const std::vector<std::string> seeds = seed_inputs();
  for (int i = 0; i < kMutatedInputs; ++i) {
    exercise(fuzzer.mutate(seeds[fuzzer.pick(seeds.size())]), fuzzer, problems);
  }
}

TEST(UrlRobustness, LongInputsStayBounded) {
  // Deep paths, long hosts and many dot segments must parse without blowing up.
  const std::string many_dots = "https://h/" + std::string(200000, '.') + "/../x";
  const std::string many_segments = [] {
    std::string out = "https://h";
    for (int i = 0; i < 50000; ++i) {
      out += "/../a";
    }
    return out;
  }();
  const std::string long_host = "https://" + std::string(100000, 'a') + ".com/";
  const std::string long_idn_host = [] {
    std::string out = "https://";
    for (int i = 0; i < 20000; ++i) {
      out += "\xC3\xBC";
    }
    return out + "/";
  }();
  for (const std::string& input : {many_dots, many_segments, long_host, long_idn_host}) {
    const auto url = Url::parse(input);
    if (url) {
      EXPECT_EQ(Url::parse(url->href())->href(), url->href());
    }
  }
  const auto segments = Url::parse(many_segments);
  ASSERT_TRUE(segments.has_value());
  EXPECT_EQ(segments->pathname(), "/a");
}

}  // namespace
}  // namespace korvana::url_test
