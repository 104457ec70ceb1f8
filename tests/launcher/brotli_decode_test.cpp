/*
 * Tests brotli_decompress against streams made by the test encoder. It must round-trip an empty
 * text, a short page and a text of about 300 KB. It must reject empty, truncated, over-long,
 * corrupted and uncompressed input, each with a non-empty error message.
 */
#include "platform/assets/brotli_decode.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/launcher/asset_test_support.h"

namespace {

using korvana::test::brotli;
using korvana::test::bytes_of;
using platform::assets::brotli_decompress;

TEST(BrotliDecompress, RestoresTheOriginalBytes) {
  // Larger than one output chunk, so the decoder has to grow its buffer several times.
  std::string large;
  // The multiplier and modulus vary the numbers so that the lines differ. The loop stops once the
  // text reaches 300,000 bytes.
  for (int i = 0; large.size() < 300'000; ++i) {
    large += "line " + std::to_string(i * 7919 % 100'003) + "\n";
  }
  // Even an empty text compresses to a non-empty stream, unlike the empty input rejected below.
  for (const std::string& text : {std::string{}, std::string{"<!doctype html>"}, large}) {
    const auto decoded = brotli_decompress(brotli(text));
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    EXPECT_EQ(*decoded, bytes_of(text));
  }
}

struct BrokenStream {
  const char* name;
  std::vector<std::uint8_t> stream;
};

std::vector<std::uint8_t> truncated(std::vector<std::uint8_t> stream) {
  stream.resize(stream.size() / 2);
  return stream;
}

std::vector<std::uint8_t> with_trailing_bytes(std::vector<std::uint8_t> stream) {
  stream.push_back(0x42);
  return stream;
}

std::vector<std::uint8_t> with_flipped_bytes(std::vector<std::uint8_t> stream) {
  // Every third byte from index 1 is XORed with 0xA5.
  for (std::size_t i = 1; i < stream.size(); i += 3) {
    stream[i] ^= 0xA5;
  }
  return stream;
}

TEST(BrotliDecompress, RejectsStreamsThatDoNotDecode) {
  const std::string page = "<!doctype html><title>Korvana Workspace</title><p>Connecting</p>";
  const BrokenStream cases[] = {
      {"empty input", {}},
      {"truncated", truncated(brotli(page))},
      {"data after the stream", with_trailing_bytes(brotli(page))},
      {"bad codes", with_flipped_bytes(brotli(page))},
      {"not brotli", bytes_of(page)},
  };
  for (const BrokenStream& broken : cases) {
    const auto decoded = brotli_decompress(broken.stream);
    EXPECT_FALSE(decoded.has_value()) << broken.name;
    // error() is read only when no value came back.
    if (!decoded) {
      EXPECT_FALSE(decoded.error().empty()) << broken.name;
    }
  }
}

}  // namespace
