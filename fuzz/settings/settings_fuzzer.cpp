// The bytes of "settings.json": read, and every settings value that reads must write back to a
// text that reads as the same value and writes as the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "src/settings/settings_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto settings = korvana::parse_settings_text(bytes);
  if (!settings) {
    return 0;
  }
  const std::string written = korvana::format_settings_text(*settings);
  const auto again = korvana::parse_settings_text(written);
  if (!again || *again != *settings || korvana::format_settings_text(*again) != written) {
    std::abort();
  }
  return 0;
}
