/*
 * Tests the asset origin end to end: a request path is first turned into a lookup key by
 * asset_key_for_path. The key is then tried as is, with ".html", as a folder's "/index.html" and
 * finally as the launcher page "/index.html", against an AssetTable or any AssetSource. A Brotli
 * entry that fails to decode counts as missing at each step. The content type comes from the
 * decoded bytes first and the key's extension second, and a 500 text answer is given when even the
 * launcher page cannot be produced.
 */
#include "platform/assets/asset_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/launcher_assets.h"
#include "platform/assets/asset_key.h"
#include "platform/assets/content_type.h"
#include "tests/launcher/asset_test_support.h"

namespace {

using korvana::test::brotli;
using korvana::test::bytes_of;
using korvana::test::read_file;
using korvana::test::text_of;
using platform::assets::answer_asset_request;
using platform::assets::asset_key_for_path;
using platform::assets::AssetEntry;
using platform::assets::AssetTable;
using platform::assets::content_type_for;
using platform::kHttpOk;
using platform::assets::kHttpServerError;
using platform::assets::percent_decode;

// The launcher table holds only "/index.html", so every path ends at that page. This includes case
// variants, unknown assets, backslashes, encoded traversal and invalid escapes, and each answer is
// a 200 with no extra headers.
TEST(AssetOrigin, EveryPathEndsAtTheLauncherPage) {
  const auto page = read_file(KORVANA_LAUNCHER_PAGE);
  ASSERT_FALSE(page.empty());
  const auto handler = platform::assets::asset_request_handler(korvana::launcher_assets());
  for (const char* path : {"/index.html", "/", "", "/index.html/", "/ind%65x.html",
                           "/%69ndex.html", "/index.html?setup=1", "/index.html?offline",
                           "/index.html#top", "/INDEX.HTML", "/no/such/asset.js", "/index",
                           "\\index.html", "/..%2F..%2Fetc/passwd", "/%FF%FE"}) {
    const auto response = handler(path);
    EXPECT_EQ(response.status, kHttpOk) << path;
    EXPECT_EQ(response.content_type, "text/html") << path;
    EXPECT_EQ(response.body, page) << path;
    EXPECT_TRUE(response.headers.empty()) << "no security header is configured: " << path;
  }
}

struct KeyCase {
  const char* path;
  std::string key;
};

TEST(AssetKey, FollowsTheLookupRules) {
  // These cases show the rules. Whichever of "?" or "#" comes first cuts the path, so
  // "/a/b#frag?no" gives "/a/b". Escapes are decoded, and backslashes, "%2F" and "%5C" all become
  // "/". Empty segments collapse, and one trailing "/" is dropped. Invalid UTF-8 becomes U+FFFD,
  // while incomplete escapes stay literal. "/" and "" map to "/index.html", but "//" collapses to
  // "/" and stays there.
  const KeyCase cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/index.html/", "/index.html"},
      {"/index.html//", "/index.html"},  // only one trailing "/" is dropped; empty segments vanish
      {"/ind%65x.html", "/index.html"},
      {"/index.html?setup=1", "/index.html"},
      {"/index.html?x=/#y", "/index.html"},
      {"/a/b#frag?no", "/a/b"},
      {"/docs/", "/docs"},
      {"/a\\b", "/a/b"},
      {"/a//b", "/a/b"},
      {"/a%2Fb", "/a/b"},
      {"/a%5Cb", "/a/b"},
      {"/caf%C3%A9", "/caf\xC3\xA9"},
      {"/bad%FFbyte", "/bad\xEF\xBF\xBD" "byte"},
      {"/cut%E2%82.txt", "/cut\xEF\xBF\xBD.txt"},  // one U+FFFD for a truncated sequence
      {"/100%", "/100%"},
      {"/%zz", "/%zz"},
      {"/%4", "/%4"},
      {"//", "/"},
  };
  for (const KeyCase& test_case : cases) {
    EXPECT_EQ(asset_key_for_path(test_case.path), test_case.key) << test_case.path;
  }
}

TEST(PercentDecode, DecodesOnlyCompleteEscapes) {
  // "%%41" gives "%A": the first "%" has no two hex digits after it, so it is kept and the scan
  // resumes at the next "%". Hex digits match in either case, and "%00" yields a real NUL, so that
  // expectation is built with an explicit length.
  const KeyCase cases[] = {
      {"%41%62c", "Abc"}, {"%4a%4A", "JJ"}, {"%", "%"},        {"%%41", "%A"},
      {"%G1", "%G1"},     {"a%2", "a%2"},   {"%00x", std::string{"\0x", 2}},
  };
  for (const KeyCase& test_case : cases) {
    EXPECT_EQ(percent_decode(test_case.path), test_case.key) << test_case.path;
  }
}

// Assets of a fuller table than the launcher's, to see each step of the lookup order.
struct FixtureTable {
  std::vector<std::uint8_t> index = brotli("<!DOCTYPE html><title>launcher</title>");
  std::vector<std::uint8_t> docs = brotli("<p>docs page");
  std::vector<std::uint8_t> app = brotli("<html>app</html>");
  std::vector<std::uint8_t> style = brotli("body { margin: 0 }");
  // PNG signature bytes stored under a ".txt" key, to show the content outranking the extension.
  std::vector<std::uint8_t> png = brotli("\x89PNG\r\n\x1A\n....");
  std::vector<std::uint8_t> broken = [] {
    auto stream = brotli("<p>gone");
    // A byte after the end of a complete stream makes it fail to decode, so "/broken" falls
    // through to the launcher page.
    stream.push_back(0x42);
    return stream;
  }();
  // The entries are declared after the vectors they name, so member order guarantees the streams
  // are built before the entries and the table use them.
  std::vector<AssetEntry> entries{
      {"/index.html", index}, {"/docs.html", docs},   {"/app/index.html", app},
      {"/style.css", style},  {"/picture.txt", png},  {"/broken", broken},
  };
  AssetTable table{entries};
};

struct LookupCase {
  const char* path;
  const char* body;
  const char* content_type;
};

// A trace of "/app/": the key is "/app", which misses. "/app.html" also misses, and
// "/app/index.html" hits. "/docs" misses as a key and hits as "/docs.html".
TEST(AssetOrigin, TriesTheKeyThenHtmlThenIndexThenTheLauncher) {
  FixtureTable fixture;
  const LookupCase cases[] = {
      {"/docs.html", "<p>docs page", "text/html"},
      {"/docs", "<p>docs page", "text/html"},
      {"/app", "<html>app</html>", "text/html"},
      {"/app/", "<html>app</html>", "text/html"},
      {"/style.css", "body { margin: 0 }", "text/css"},
      {"/picture.txt", "\x89PNG\r\n\x1A\n....", "image/png"},  // the content wins over the name
      {"/broken", "<!DOCTYPE html><title>launcher</title>", "text/html"},
      {"/missing", "<!DOCTYPE html><title>launcher</title>", "text/html"},
  };
  for (const LookupCase& test_case : cases) {
    const auto response = answer_asset_request(fixture.table, test_case.path);
    EXPECT_EQ(response.status, kHttpOk) << test_case.path;
    EXPECT_EQ(text_of(response.body), test_case.body) << test_case.path;
    EXPECT_EQ(response.content_type, test_case.content_type) << test_case.path;
  }
}

TEST(AssetOrigin, AnswersServerErrorWhenNothingDecodes) {
  auto broken_index = brotli("<!doctype html>");
  // Dropping the last byte leaves an incomplete stream. The fallback page itself then fails, and
  // there is nowhere left to fall back to.
  broken_index.resize(broken_index.size() - 1);
  const std::vector<AssetEntry> entries{{"/index.html", broken_index}};
  const AssetTable broken{entries};
  const AssetTable empty{};
  // A broken table, an empty table and a default-constructed AssetSource must each give a 500 with
  // a non-empty plain-text body. The type is checked by prefix so that a charset parameter is
  // allowed.
  const std::vector<platform::AssetHandler> handlers{
      platform::assets::asset_request_handler(broken),
      platform::assets::asset_request_handler(empty),
      platform::assets::asset_request_handler(platform::AssetSource{}),
  };
  for (const auto& handler : handlers) {
    for (const char* path : {"/", "/index.html", "/other"}) {
      const auto response = handler(path);
      EXPECT_EQ(response.status, kHttpServerError) << path;
      EXPECT_FALSE(response.body.empty()) << path;
      EXPECT_TRUE(response.content_type.starts_with("text/plain")) << path;
    }
  }
}

TEST(AssetOrigin, AnswersFromAnyAssetSourceInTheSameOrder) {
  FixtureTable fixture;
  const platform::AssetSource source = platform::assets::asset_source(fixture.table);
  EXPECT_EQ(source("/docs.html"), platform::assets::get_asset(fixture.table, "/docs.html"));
  // asset_source gives an exact lookup only. It applies no ".html" or index fallback, and a stream
  // that fails to decode comes back as empty.
  EXPECT_FALSE(source("/docs").has_value());
  EXPECT_FALSE(source("/broken").has_value());

  std::vector<std::string> asked;
  const auto handler = platform::assets::asset_request_handler(
      [&asked](std::string_view key) -> std::optional<std::vector<std::uint8_t>> {
        asked.emplace_back(key);
        if (key == "/index.html") {
          return bytes_of("<!doctype html>");
        }
        return std::nullopt;
      });
  // The query is cut and the trailing "/" dropped, giving "/guide". The recorded keys then show
  // the full candidate order, ending at the launcher page.
  const auto response = handler("/guide/?lang=es");
  EXPECT_EQ(response.status, kHttpOk);
  EXPECT_EQ(asked, (std::vector<std::string>{"/guide", "/guide.html", "/guide/index.html",
                                             "/index.html"}));
}

struct TypeCase {
  const char* path;
  std::string content;
  const char* type;
};

// Leading whitespace is skipped and HTML tags match in any case. When no signature is recognised,
// the extension decides, also in any case (".JS"). "/dir.d/file" has no extension because its dot
// is in a folder name, and a bare "RIFF" is too short for the WebP signature.
TEST(ContentType, ContentFirstExtensionSecond) {
  const TypeCase cases[] = {
      {"/index.html", "<!doctype html><html>", "text/html"},
      {"/index.html", "\n\t <HTML lang=en>", "text/html"},
      {"/page", "<!-- note -->", "text/html"},
      {"/page", "<p>text", "text/html"},
      {"/page", "<pre>text", ""},  // "<p" must end at a space or ">"
      {"/index.html", "plain words", "text/html"},
      {"/data.json", "{\"a\":1}", "application/json"},
      {"/app.JS", "let a = 1;", "text/javascript"},
      {"/logo.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>", "image/svg+xml"},
      {"/feed", "<?xml version='1.0'?>", "text/xml"},
      {"/icon.bin", std::string{"\x00\x00\x01\x00", 4}, "image/x-icon"},
      {"/photo", "\xFF\xD8\xFF\xE0", "image/jpeg"},
      {"/anim", "GIF89a....", "image/gif"},
      {"/image", std::string{"RIFF\x10\0\0\0WEBPVP8 ", 16}, "image/webp"},
      {"/short", "RIFF", ""},
      {"/dir.d/file", "bytes", ""},
      {"/noext", "bytes", ""},
  };
  for (const TypeCase& test_case : cases) {
    // An empty type in a case stands for kUnknownContentType.
    const std::string expected =
        *test_case.type ? test_case.type : std::string{platform::assets::kUnknownContentType};
    EXPECT_EQ(content_type_for(test_case.path, bytes_of(test_case.content)), expected)
        << test_case.path << " / " << test_case.content;
  }
}

}  // namespace
