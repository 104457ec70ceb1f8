/*
 * Tests the compressed asset table. The launcher table holds a single Brotli entry, smaller than
 * the launcher file, that decompresses back to that file byte for byte. get_asset matches keys
 * exactly and decompresses into a new buffer on each call. An entry that does not decode is
 * reported the same as an absent key.
 */
#include "platform/assets/asset_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/launcher_assets.h"
#include "tests/launcher/asset_test_support.h"

namespace {

using korvana::test::brotli;
using korvana::test::bytes_of;
using korvana::test::read_file;
using platform::assets::AssetEntry;
using platform::assets::AssetTable;
using platform::assets::get_asset;

TEST(LauncherAssets, HoldOnlyTheLauncherPage) {
  std::vector<std::string> keys;
  for (const AssetEntry& entry : korvana::launcher_assets().entries) {
    keys.emplace_back(entry.key);
  }
  EXPECT_EQ(keys, std::vector<std::string>{"/index.html"});
}

TEST(LauncherAssets, PageDecompressesToTheFileOfTheLauncherFolder) {
  const auto file = read_file(KORVANA_LAUNCHER_PAGE);
  ASSERT_FALSE(file.empty());
  const auto page = get_asset(korvana::launcher_assets(), "/index.html");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(*page, file);
}

TEST(LauncherAssets, PageIsStoredCompressed) {
  const auto& entry = korvana::launcher_assets().entries.front();
  EXPECT_LT(entry.content.size(), read_file(KORVANA_LAUNCHER_PAGE).size());
}

TEST(LauncherAssets, KeysCompareByteForByte) {
  // get_asset does none of the normalisation of asset_key_for_path, so case variants, a missing
  // leading "/", a trailing "/" and "/" itself all miss.
  for (const char* key : {"/INDEX.HTML", "/Index.html", "index.html", "/index.html/", "/index.htm",
                          "", "/"}) {
    EXPECT_FALSE(get_asset(korvana::launcher_assets(), key).has_value()) << '"' << key << '"';
  }
  // A key with an embedded NUL must not match on its prefix.
  EXPECT_FALSE(
      get_asset(korvana::launcher_assets(), std::string_view{"/index.html\0x", 13}).has_value());
}

// A small table of the same type, with a stream that does not decode.
struct FixtureTable {
  std::vector<std::uint8_t> good = brotli("<!doctype html><p>hi</p>");
  std::vector<std::uint8_t> broken = [] {
    auto stream = brotli("<!doctype html><p>lost</p>");
    // Cutting the last three bytes leaves a stream that cannot finish decoding.
    stream.resize(stream.size() - 3);
    return stream;
  }();
  std::vector<AssetEntry> entries{{"/good.html", good}, {"/broken.html", broken}};
  AssetTable table{entries};
};

TEST(AssetTable, GivesEachCallItsOwnBuffer) {
  FixtureTable fixture;
  auto first = get_asset(fixture.table, "/good.html");
  ASSERT_TRUE(first.has_value());
  (*first)[0] = 'X';
  const auto second = get_asset(fixture.table, "/good.html");
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*second, bytes_of("<!doctype html><p>hi</p>"));
}

TEST(AssetTable, StreamThatFailsToDecodeCountsAsMissing) {
  FixtureTable fixture;
  EXPECT_FALSE(get_asset(fixture.table, "/broken.html").has_value());
  EXPECT_FALSE(get_asset(fixture.table, "/absent.html").has_value());
}

}  // namespace
