// Helpers shared by the asset tests: Brotli streams made at test time and file reading.
#pragma once

#include <brotli/encode.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace korvana::test {

inline std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

// The output buffer has the encoder's worst-case size plus spare room, and size is passed in as
// the capacity and read back as the length. On failure the result is empty, which
// brotli_decompress rejects as empty input, so an encoding failure shows up as a failed decode.
inline std::vector<std::uint8_t> brotli(std::string_view text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  const bool ok = BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW,
                                        BROTLI_MODE_GENERIC, text.size(),
                                        reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                                        out.data()) == BROTLI_TRUE;
  out.resize(ok ? size : 0);
  return out;
}

// Reads the whole file as binary. A missing file yields an empty vector, which is why the tests
// first assert the page is not empty.
inline std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string text_of(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

}  // namespace korvana::test
