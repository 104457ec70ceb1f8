// domain to ASCII (https://url.spec.whatwg.org/#concept-domain-to-ascii) through ICU's UTS #46.
#include <memory>
#include <string>

#include <unicode/uidna.h>
#include <unicode/uvernum.h>

#include "platform/url/url.h"
#include "platform/url/utf8.h"

namespace platform::url {
namespace {

struct UidnaDeleter {
  void operator()(UIDNA* idna) const noexcept { uidna_close(idna); }
};
using UidnaPtr = std::unique_ptr<UIDNA, UidnaDeleter>;

// CheckHyphens=false, CheckBidi=true, CheckJoiners=true, Transitional_Processing=false;
// UseSTD3ASCIIRules and VerifyDnsLength follow beStrict.
constexpr uint32_t kBaseOptions = UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                  UIDNA_NONTRANSITIONAL_TO_ASCII |
                                  UIDNA_NONTRANSITIONAL_TO_UNICODE;

// ICU has no CheckHyphens switch, so its hyphen errors are dropped.
constexpr uint32_t kHyphenErrors =
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
constexpr uint32_t kDnsLengthErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;

// The converters are created once and never changed; ICU allows concurrent use of one UIDNA.
const UIDNA* converter(bool be_strict) {
  static const UidnaPtr lenient = [] {
    UErrorCode status = U_ZERO_ERROR;
    return UidnaPtr(uidna_openUTS46(kBaseOptions, &status));
  }();
  static const UidnaPtr strict = [] {
    UErrorCode status = U_ZERO_ERROR;
    return UidnaPtr(uidna_openUTS46(kBaseOptions | UIDNA_USE_STD3_RULES, &status));
  }();
  return be_strict ? strict.get() : lenient.get();
}

// An ASCII domain only needs lower-casing when not strict; its "xn--" labels are kept as given.
bool is_ascii(std::string_view domain) noexcept {
  constexpr unsigned char kAsciiLimit = 0x80;
  for (const char c : domain) {
    if (static_cast<unsigned char>(c) >= kAsciiLimit) {
      return false;
    }
  }
  return true;
}

constexpr std::size_t kOutputSlack = 16;

// ICU before 74 carries the IDNA mapping table of Unicode 15.0. UTS #46 for Unicode 15.1 maps
// these code points, which the older table disallows; they are mapped here before ICU runs.
constexpr bool kNeedsUnicode151Mappings = U_ICU_VERSION_MAJOR_NUM < 74;

struct Remap {
  char32_t from_first;
  char32_t from_last;
  char32_t to;  // kIgnored: removed, as an "ignored" code point
};
constexpr char32_t kIgnored = 0;
constexpr Remap kUnicode151Remaps[] = {
    {0x04C0, 0x04C0, 0x04CF},   // CYRILLIC LETTER PALOCHKA
    {0x180E, 0x180E, kIgnored}, // MONGOLIAN VOWEL SEPARATOR
    {0x1E9E, 0x1E9E, 0x00DF},   // LATIN CAPITAL LETTER SHARP S
    {0x206A, 0x206F, kIgnored}, // deprecated format characters
    {0x2183, 0x2183, 0x2184},   // ROMAN NUMERAL REVERSED ONE HUNDRED
    {0x2F868, 0x2F868, 0x36FC}, // CJK compatibility ideographs
    {0x2F874, 0x2F874, 0x5F53},
    {0x2F91F, 0x2F91F, 0x243AB},
    {0x2F95F, 0x2F95F, 0x7AEE},
    {0x2F9BF, 0x2F9BF, 0x45D7},
};

const Remap* find_remap(char32_t code_point) noexcept {
  for (const Remap& remap : kUnicode151Remaps) {
    if (code_point >= remap.from_first && code_point <= remap.from_last) {
      return &remap;
    }
  }
  return nullptr;
}

std::string apply_unicode151_mappings(std::string_view domain) {
  std::string out;
  out.reserve(domain.size());
  std::size_t pos = 0;
  while (pos < domain.size()) {
    const std::size_t start = pos;
    const char32_t code_point = detail::next_code_point(domain, pos);
    const Remap* remap = find_remap(code_point);
    if (remap == nullptr) {
      out.append(domain.substr(start, pos - start));
    } else if (remap->to != kIgnored) {
      detail::append_utf8(out, remap->to);
    }
  }
  return out;
}

std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

}  // namespace

std::expected<std::string, ParseError> domain_to_ascii(std::string_view domain, bool be_strict) {
  std::string result;
  if (!be_strict && is_ascii(domain)) {
    result = ascii_lowercase(domain);
  } else {
    const UIDNA* idna = converter(be_strict);
    if (idna == nullptr) {
      return std::unexpected(ParseError{"domain-to-ASCII: IDNA converter unavailable"});
    }
    std::string remapped;
    if constexpr (kNeedsUnicode151Mappings) {
      remapped = apply_unicode151_mappings(domain);
      domain = remapped;
    }
    if (domain.size() > static_cast<std::size_t>(INT32_MAX / 4)) {
      return std::unexpected(ParseError{"domain-to-ASCII: domain too long"});
    }
    const auto length = static_cast<int32_t>(domain.size());
    // A first guess at the output size; ICU reports the exact size when it is too small.
    result.resize(domain.size() * 2 + kOutputSlack);
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    UErrorCode status = U_ZERO_ERROR;
    int32_t written = uidna_nameToASCII_UTF8(idna, domain.data(), length, result.data(),
                                             static_cast<int32_t>(result.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      result.resize(static_cast<std::size_t>(written));
      info = UIDNA_INFO_INITIALIZER;
      status = U_ZERO_ERROR;
      written = uidna_nameToASCII_UTF8(idna, domain.data(), length, result.data(),
                                       static_cast<int32_t>(result.size()), &info, &status);
    }
    if (U_FAILURE(status)) {
      return std::unexpected(ParseError{"domain-to-ASCII: IDNA conversion failed"});
    }
    result.resize(static_cast<std::size_t>(written));
    uint32_t errors = info.errors & ~kHyphenErrors;
    if (!be_strict) {
      errors &= ~kDnsLengthErrors;
    }
    if (errors != 0) {
      return std::unexpected(ParseError{"domain-to-ASCII: invalid domain name"});
    }
  }
  if (result.empty()) {
    return std::unexpected(ParseError{"domain-to-ASCII: empty result"});
  }
  return result;
}

}  // namespace platform::url
