// application/x-www-form-urlencoded (https://url.spec.whatwg.org/#application/x-www-form-urlencoded).
#include <string>

#include "platform/url/percent_encoding.h"
#include "platform/url/url.h"
#include "platform/url/utf8.h"

namespace platform::url {
namespace {

// A '+' becomes a space before percent-decoding, so an encoded "%2B" still decodes to a literal
// '+': "a+b%2B" gives "a b+". Decoded bytes that are not valid UTF-8 are repaired before they are
// returned.
std::string decode_form_component(std::string_view bytes) {
  std::string with_spaces(bytes);
  for (char& c : with_spaces) {
    if (c == '+') {
      c = ' ';
    }
  }
  std::string decoded = detail::percent_decode(with_spaces);
  if (!detail::is_valid_utf8(decoded)) {
    return detail::to_valid_utf8(decoded);
  }
  return decoded;
}

void append_form_component(std::string& out, std::string_view text) {
  if (detail::is_valid_utf8(text)) {
    detail::percent_encode_append_space_as_plus(out, text, detail::encode_sets::kFormUrlencoded);
  } else {
    detail::percent_encode_append_space_as_plus(out, detail::to_valid_utf8(text),
                                                detail::encode_sets::kFormUrlencoded);
  }
}

}  // namespace

// Empty sequences (from "&&" or a leading or trailing '&') are skipped. The name ends at the first
// '=', and a missing '=' gives an empty value. So "a=b=c&&d" gives ("a", "b=c") and ("d", ""), and
// empty input gives no pairs.
std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view input) {
  std::vector<std::pair<std::string, std::string>> output;
  std::size_t start = 0;
  // Using <= lets the text after the last '&' (or the whole input when there is none) be read as
  // the final sequence.
  while (start <= input.size()) {
    std::size_t end = input.find('&', start);
    if (end == std::string_view::npos) {
      end = input.size();
    }
    const std::string_view sequence = input.substr(start, end - start);
    start = end + 1;
    if (sequence.empty()) {
      continue;
    }
    const std::size_t equals = sequence.find('=');
    const std::string_view name = sequence.substr(0, equals);
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view{} : sequence.substr(equals + 1);
    output.emplace_back(decode_form_component(name), decode_form_component(value));
  }
  return output;
}

// Pairs are joined by '&', and '=' is always written, so ("b", "") becomes "b=". Invalid UTF-8 is
// repaired before encoding, and spaces are written as '+'.
std::string serialize_form_urlencoded(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string output;
  for (const auto& [name, value] : pairs) {
    if (!output.empty()) {
      output += '&';
    }
    append_form_component(output, name);
    output += '=';
    append_form_component(output, value);
  }
  return output;
}

}  // namespace platform::url
