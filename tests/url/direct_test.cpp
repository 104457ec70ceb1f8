// Cases the conformance data lacks: form data, blob origins, the record accessors.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/url/url.h"

namespace korvana::url_test {
namespace {

using platform::url::Url;
using Pairs = std::vector<std::pair<std::string, std::string>>;

struct FormParseCase {
  std::string_view input;
  Pairs expected;
};

TEST(FormUrlencoded, ParsesPairsInOrder) {
  const FormParseCase cases[] = {
      {"", {}},
      {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
      {"&&a=1&&", {{"a", "1"}}},
      {"name", {{"name", ""}}},
      {"=value", {{"", "value"}}},
      {"a=b=c", {{"a", "b=c"}}},
      {"a+b=c+d", {{"a b", "c d"}}},
      {"%2B=%26%3D", {{"+", "&="}}},
      {"a=%zz%4", {{"a", "%zz%4"}}},
      {"x=%C3%A9", {{"x", "\xC3\xA9"}}},
      {"x=%FF", {{"x", "\xEF\xBF\xBD"}}},        // invalid UTF-8 becomes U+FFFD
      {"x=%E2%82", {{"x", "\xEF\xBF\xBD"}}},     // truncated sequence: one U+FFFD
      {"a=1&a=2", {{"a", "1"}, {"a", "2"}}},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(platform::url::parse_form_urlencoded(test.input), test.expected)
        << "input: " << test.input;
  }
}

struct FormSerializeCase {
  Pairs input;
  std::string_view expected;
};

TEST(FormUrlencoded, SerializesWithFormEncodeSet) {
  const FormSerializeCase cases[] = {
      {{}, ""},
      {{{"", ""}}, "="},
      {{{"a", "1"}, {"b", "2"}}, "a=1&b=2"},
      {{{"a b", "c+d"}}, "a+b=c%2Bd"},
      {{{"*-._", "!~'()"}}, "*-._=%21%7E%27%28%29"},
      {{{"k", "&=#?/"}}, "k=%26%3D%23%3F%2F"},
      {{{"\xC3\xA9", "\xE2\x82\xAC"}}, "%C3%A9=%E2%82%AC"},
      {{{"bad", "\xFF"}}, "bad=%EF%BF%BD"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(platform::url::serialize_form_urlencoded(test.input), test.expected);
  }
}

TEST(FormUrlencoded, SerializedFormParsesBack) {
  const Pairs pairs = {{"a b", "1+1=2"}, {"", ""}, {"&", "%"}, {"\xE2\x82\xAC", "\n\t"}};
  EXPECT_EQ(platform::url::parse_form_urlencoded(platform::url::serialize_form_urlencoded(pairs)),
            pairs);
}

struct OriginCase {
  std::string_view input;
  std::string_view origin;
};

TEST(UrlOrigin, BlobUrlsTakeTheInnerHttpOrigin) {
  const OriginCase cases[] = {
      {"blob:https://example.com:443/uuid", "https://example.com"},
      {"blob:http://example.com:8080/uuid", "http://example.com:8080"},
      {"blob:HTTPS://EXAMPLE.COM/x", "https://example.com"},
      {"blob:ftp://example.com/x", "null"},
      {"blob:ws://example.com/x", "null"},
      {"blob:file:///tmp/x", "null"},
      {"blob:blob:https://example.com/x", "null"},
      {"blob:not a url", "null"},
      {"blob:", "null"},
      {"https://user:pw@example.com:8443/p?q#f", "https://example.com:8443"},
      {"wss://[::1]:443/", "wss://[::1]"},
      {"file:///etc/hosts", "null"},
      {"korvana://open?server=x", "null"},
      {"data:text/plain,hi", "null"},
  };
  for (const auto& test : cases) {
    const auto url = Url::parse(test.input);
    ASSERT_TRUE(url.has_value()) << test.input;
    EXPECT_EQ(url->origin(), test.origin) << test.input;
  }
}

TEST(UrlRecord, ExposesTheParsedRecord) {
  const auto url = Url::parse("HTTPS://u:p@Example.COM:8443/a?b#c");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->scheme(), "https");
  EXPECT_EQ(url->port_number(), 8443);
  EXPECT_TRUE(url->has_host());
  EXPECT_TRUE(url->is_special());
  EXPECT_TRUE(url->has_credentials());
  EXPECT_FALSE(url->has_opaque_path());

  const auto default_port = Url::parse("https://example.com:443/");
  ASSERT_TRUE(default_port.has_value());
  EXPECT_EQ(default_port->port_number(), std::nullopt);

  const auto opaque = Url::parse("mailto:someone@example.com");
  ASSERT_TRUE(opaque.has_value());
  EXPECT_FALSE(opaque->has_host());
  EXPECT_FALSE(opaque->is_special());
  EXPECT_TRUE(opaque->has_opaque_path());

  const auto empty_host = Url::parse("file:///x");
  ASSERT_TRUE(empty_host.has_value());
  EXPECT_TRUE(empty_host->has_host());
  EXPECT_EQ(empty_host->hostname(), "");
}

TEST(UrlParse, FailureCarriesAMessage) {
  for (const std::string_view input : {"", "no scheme", "https://", "http://[::1", "https://a b/",
                                       "http://example.com:99999/"}) {
    const auto url = Url::parse(input);
    ASSERT_FALSE(url.has_value()) << input;
    EXPECT_FALSE(url.error().message.empty()) << input;
  }
  const auto bad_base = Url::parse("/x", std::string_view("not a base"));
  ASSERT_FALSE(bad_base.has_value());
  EXPECT_NE(bad_base.error().message.find("base"), std::string::npos);
}

}  // namespace
}  // namespace korvana::url_test
