// The bytes of ".window-state.json": read, and every table that reads must write back to a text
// that reads as the same table and writes as the same text, in the file's layout.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/window_state/window_state_file.h"

namespace ws = platform::window_state;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto table = ws::parse_window_state_text(bytes);
  if (!table) {
    return 0;
  }
  const std::string written = ws::format_window_state_text(*table);
  const auto again = ws::parse_window_state_text(written);
  if (!again || *again != *table || ws::format_window_state_text(*again) != written ||
      written.ends_with('\n')) {
    std::abort();
  }
  return 0;
}
