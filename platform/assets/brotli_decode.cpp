/*
 * Decodes a Brotli stream through the streaming decoder, growing the output by a fixed chunk each
 * round until the decoder reports success or a failure. A unique_ptr with a custom deleter owns
 * the decoder, so every return path destroys it.
 */
#include "platform/assets/brotli_decode.h"

#include <brotli/decode.h>

#include <memory>

namespace platform::assets {
namespace {

// Output grows in steps of this size; the launcher page decodes to a few of them.
constexpr std::size_t kOutputChunk = 64 * 1024;

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const noexcept { BrotliDecoderDestroyInstance(state); }
};
using Decoder = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> brotli_decompress(
    std::span<const std::uint8_t> stream) {
  // Null allocator arguments select the library's default allocation.
  Decoder decoder{BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)};
  if (!decoder) {
    return std::unexpected("brotli: cannot create a decoder");
  }

  std::vector<std::uint8_t> output;
  std::size_t available_in = stream.size();
  const std::uint8_t* next_in = stream.data();
  for (;;) {
    const std::size_t written = output.size();
    // The output pointer is recomputed after each resize, since a resize may move the buffer.
    output.resize(written + kOutputChunk);
    std::size_t available_out = kOutputChunk;
    std::uint8_t* next_out = output.data() + written;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // Gives back the unused tail: a 150 KiB result takes three rounds, and the third keeps 22 of
    // its 64 KiB.
    output.resize(output.size() - available_out);

    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Success with input left over means bytes follow the stream, which is refused.
        if (available_in != 0) {
          return std::unexpected("brotli: data after the end of the stream");
        }
        return output;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        continue;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        // All input is consumed but the stream is unfinished.
        return std::unexpected("brotli: truncated stream");
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        return std::unexpected(std::string{"brotli: "} +
                               BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.get())));
    }
  }
}

}  // namespace platform::assets
