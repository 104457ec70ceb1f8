/*
 * Implements the shared notification text rules as single passes over the bytes. Cutting counts
 * the bytes that start a UTF-8 character, and escaping swaps the five XML-special characters for
 * entities. Neither call checks that the input is valid UTF-8.
 */
#include "platform/toast/toast_text.h"

namespace platform::toast {

namespace {

// A byte that continues a UTF-8 sequence (10xxxxxx) never starts a character.
bool continues_character(char byte) {
  constexpr unsigned kContinuationMask = 0xC0;
  constexpr unsigned kContinuationBits = 0x80;
  return (static_cast<unsigned char>(byte) & kContinuationMask) == kContinuationBits;
}

}  // namespace

std::string cut_to_code_points(std::string_view text, std::size_t limit) {
  std::size_t started = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (continues_character(text[at])) {
      continue;
    }
    // This fires on the first byte that would start character limit+1. For "aéb" and a limit of 2
    // it fires at byte 3 and keeps "aé" whole.
    if (started == limit) {
      return std::string(text.substr(0, at));
    }
    ++started;
  }
  return std::string(text);
}

std::string escape_markup(std::string_view text) {
  std::string escaped;
  // Only the input size is reserved, so each entity grows the string beyond it.
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&apos;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

}  // namespace platform::toast
