/*
 * A state-machine URL parser that fills in a `Url`. `parse` returns the result of `parse_plain`
 * when it has one; otherwise `parse_by_states` trims and cleans the input and runs a `BasicParser`
 * over a new `Url` with an optional base. `parse_with_override` starts from a given state, with no
 * trimming and no base, to change part of an existing `Url`. `run` moves `pointer_` one code point
 * at a time and calls the handler for `state_`. Handlers share `buffer_`, `pointer_`, the flags
 * and `url_`, and a handler that decrements `pointer_` makes the next state read the same code
 * point again. The path is stored as a string of "/segment" pieces.
 */
#include "platform/url/parser.h"

#include <algorithm>
#include <string>

#include "platform/url/host.h"
#include "platform/url/percent_encoding.h"
#include "platform/url/scheme.h"
#include "platform/url/utf8.h"

namespace platform::url::detail {
namespace {

// Returned by c() when the pointer is before or past the input. It is a value no byte can take.
constexpr int kEof = -1;
constexpr unsigned kDecimal = 10;
constexpr std::uint32_t kMaxPort = 65535;

bool is_ascii_alpha(int c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(int c) noexcept { return c >= '0' && c <= '9'; }
bool is_ascii_alphanumeric(int c) noexcept { return is_ascii_alpha(c) || is_ascii_digit(c); }
char ascii_lower(int c) noexcept {
  return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}
// Counts every byte up to 0x20 as a C0 control or a space.
bool is_c0_control_or_space(char c) noexcept {
  constexpr unsigned char kSpace = 0x20;
  return static_cast<unsigned char>(c) <= kSpace;
}
bool is_tab_or_newline(char c) noexcept { return c == '\t' || c == '\n' || c == '\r'; }

// Only `a` is lowercased, so `b` must already be lowercase: "%2E" matches "%2e".
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(static_cast<unsigned char>(a[i])) != b[i]) {
      return false;
    }
  }
  return true;
}

bool is_single_dot_segment(std::string_view s) noexcept {
  return s == "." || equals_ignoring_ascii_case(s, "%2e");
}

// Percent-encoded dots count too: ".%2E" and "%2e%2E" are double-dot segments.
bool is_double_dot_segment(std::string_view s) noexcept {
  return s == ".." || equals_ignoring_ascii_case(s, ".%2e") ||
         equals_ignoring_ascii_case(s, "%2e.") || equals_ignoring_ascii_case(s, "%2e%2e");
}

// "C:" and "c|" qualify; "C:" is the normalised form.
bool is_windows_drive_letter(std::string_view s) noexcept {
  return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) &&
         (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) noexcept {
  return is_windows_drive_letter(s) && s[1] == ':';
}

// "C:", "C:/x" and "C:?q" match; "C:x" does not.
bool starts_with_windows_drive_letter(std::string_view s) noexcept {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) {
    return false;
  }
  if (s.size() == 2) {
    return true;
  }
  const char third = s[2];
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

// The first segment of a non-opaque path kept as "/seg1/seg2".
std::string_view first_segment(std::string_view path) noexcept {
  // "/a/b" gives "a", "/a" gives "a", and an empty path gives "".
  if (path.empty()) {
    return {};
  }
  const std::size_t end = path.find('/', 1);
  return path.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
}

// Every segment starts with '/', so the count of slashes is the count of segments: "/a/b" gives 2.
std::size_t segment_count(std::string_view path) noexcept {
  std::size_t count = 0;
  for (const char c : path) {
    count += c == '/' ? 1 : 0;
  }
  return count;
}

// Strips leading and trailing C0 controls and spaces (only for a fresh parse), decodes ill-formed
// UTF-8 as U+FFFD (before anything is removed, as the input is a string of code points), then
// removes every tab and newline; returns `input` itself when nothing changes.
std::string_view preprocess(std::string_view input, bool trim, std::string& storage) {
  if (trim) {
    while (!input.empty() && is_c0_control_or_space(input.front())) {
      input.remove_prefix(1);
    }
    while (!input.empty() && is_c0_control_or_space(input.back())) {
      input.remove_suffix(1);
    }
  }
  // Any rewrite goes into `storage`, and the returned view then points into it, so the caller must
  // keep `storage` alive for as long as it uses the view.
  if (!is_valid_utf8(input)) {
    storage = to_valid_utf8(input);
    input = storage;
  }
  bool has_tab_or_newline = false;
  for (const char c : input) {
    has_tab_or_newline = has_tab_or_newline || is_tab_or_newline(c);
  }
  if (!has_tab_or_newline) {
    return input;
  }
  std::string cleaned;
  cleaned.reserve(input.size());
  for (const char c : input) {
    if (!is_tab_or_newline(c)) {
      cleaned.push_back(c);
    }
  }
  storage = std::move(cleaned);
  return storage;
}

}  // namespace

// `special_` starts from the scheme the Url already has, which matters when an override edits an
// existing Url. Parsing from scratch updates it through set_scheme.
BasicParser::BasicParser(std::string_view input, const Url* base, Url& url,
                         std::optional<State> state_override)
    : input_(input),
      base_(base),
      url_(url),
      state_override_(state_override),
      state_(state_override.value_or(State::kSchemeStart)),
      special_(is_special_scheme(url.scheme_)) {}

std::expected<Url, ParseError> BasicParser::parse(std::string_view input, const Url* base) {
  if (auto plain = parse_plain(input)) {
    return *std::move(plain);
  }
  return parse_by_states(input, base);
}

std::expected<Url, ParseError> BasicParser::parse_by_states(std::string_view input,
                                                            const Url* base) {
  // `storage` is declared before `cleaned` and outlives the parser, because `cleaned` may be a
  // view into it.
  std::string storage;
  const std::string_view cleaned = preprocess(input, true, storage);
  Url url;
  BasicParser parser(cleaned, base, url, std::nullopt);
  auto result = parser.run();
  if (!result) {
    return std::unexpected(std::move(result.error()));
  }
  return url;
}

// An override edit gets no trimming and no base; the target Url is changed in place.
std::expected<void, ParseError> BasicParser::parse_with_override(std::string_view input,
                                                                 Url& url, State state_override) {
  std::string storage;
  const std::string_view cleaned = preprocess(input, false, storage);
  BasicParser parser(cleaned, nullptr, url, state_override);
  return parser.run();
}

std::expected<void, ParseError> BasicParser::run() {
  const auto size = static_cast<std::ptrdiff_t>(input_.size());
  // A handler runs once at pointer_ == size and sees EOF, so pending buffers get flushed. A
  // handler that steps back at EOF makes the next state see EOF as well. Setting pointer_ to -1
  // restarts the scan from 0 after the increment.
  for (pointer_ = 0;; ++pointer_) {
    Flow flow = Flow::kContinue;
    switch (state_) {
      case State::kSchemeStart: flow = scheme_start_state(); break;
      case State::kScheme: flow = scheme_state(); break;
      case State::kNoScheme: flow = no_scheme_state(); break;
      case State::kSpecialRelativeOrAuthority: flow = special_relative_or_authority_state(); break;
      case State::kPathOrAuthority: flow = path_or_authority_state(); break;
      case State::kRelative: flow = relative_state(); break;
      case State::kRelativeSlash: flow = relative_slash_state(); break;
      case State::kSpecialAuthoritySlashes: flow = special_authority_slashes_state(); break;
      case State::kSpecialAuthorityIgnoreSlashes:
        flow = special_authority_ignore_slashes_state();
        break;
      case State::kAuthority: flow = authority_state(); break;
      case State::kHost:
      // Both states share one handler. The hostname setter is told apart by checking
      // state_override_ == kHostname.
      case State::kHostname: flow = host_state(); break;
      case State::kPort: flow = port_state(); break;
      case State::kFile: flow = file_state(); break;
      case State::kFileSlash: flow = file_slash_state(); break;
      case State::kFileHost: flow = file_host_state(); break;
      case State::kPathStart: flow = path_start_state(); break;
      case State::kPath: flow = path_state(); break;
      case State::kOpaquePath: flow = opaque_path_state(); break;
      case State::kQuery: flow = query_state(); break;
      case State::kFragment: flow = fragment_state(); break;
    }
    if (flow == Flow::kFailure) {
      return std::unexpected(ParseError{std::move(error_)});
    }
    if (flow == Flow::kReturn || pointer_ >= size) {
      return {};
    }
  }
}

BasicParser::Flow BasicParser::fail(std::string message) {
  error_ = std::move(message);
  return Flow::kFailure;
}

int BasicParser::c() const noexcept {
  if (pointer_ < 0 || pointer_ >= static_cast<std::ptrdiff_t>(input_.size())) {
    return kEof;
  }
  return static_cast<unsigned char>(input_[static_cast<std::size_t>(pointer_)]);
}

// The text after the current code point, used for lookahead such as checking for "//".
std::string_view BasicParser::remaining() const noexcept {
  const auto next = static_cast<std::size_t>(pointer_ + 1);
  return next < input_.size() ? input_.substr(next) : std::string_view{};
}

std::string_view BasicParser::from_pointer() const noexcept {
  const auto here = static_cast<std::size_t>(pointer_);
  return here < input_.size() ? input_.substr(here) : std::string_view{};
}

bool BasicParser::is_slash_like(int code_point) const noexcept {
  return code_point == '/' || (special_ && code_point == '\\');
}

// Keeps `special_` matched to the scheme, since is_slash_like and many states read it.
void BasicParser::set_scheme(std::string scheme) {
  url_.scheme_ = std::move(scheme);
  special_ = is_special_scheme(url_.scheme_);
}

// https://url.spec.whatwg.org/#shorten-a-urls-path
void BasicParser::shorten_path() {
  // A file URL whose only segment is a normalised drive letter keeps it, so "/C:" survives "..".
  // Otherwise the last "/segment" is removed: "/a/b" becomes "/a".
  std::string& path = url_.path_;
  if (url_.scheme_ == "file" && segment_count(path) == 1 &&
      is_normalized_windows_drive_letter(first_segment(path))) {
    return;
  }
  const std::size_t last_slash = path.rfind('/');
  if (last_slash != std::string::npos) {
    path.erase(last_slash);
  }
}

// https://url.spec.whatwg.org/#scheme-start-state
BasicParser::Flow BasicParser::scheme_start_state() {
  if (is_ascii_alpha(c())) {
    buffer_.push_back(ascii_lower(c()));
    state_ = State::kScheme;
  } else if (!state_override_) {
    state_ = State::kNoScheme;
    // Stepping back lets the no-scheme state read this same first code point.
    --pointer_;
  } else {
    return fail("invalid scheme");
  }
  return Flow::kContinue;
}

// https://url.spec.whatwg.org/#scheme-state
BasicParser::Flow BasicParser::scheme_state() {
  const int ch = c();
  if (is_ascii_alphanumeric(ch) || ch == '+' || ch == '-' || ch == '.') {
    buffer_.push_back(ascii_lower(ch));
    return Flow::kContinue;
  }
  if (ch == ':') {
    // With an override, a scheme change that is not allowed (special to non-special or the other
    // way, or to "file" while credentials or a port exist) returns without changing the Url.
    if (state_override_) {
      const bool buffer_special = is_special_scheme(buffer_);
      if (special_ != buffer_special) {
        return Flow::kReturn;
      }
      if ((url_.has_credentials() || url_.port_) && buffer_ == "file") {
        return Flow::kReturn;
      }
      if (url_.scheme_ == "file" && url_.host_ && url_.host_->empty()) {
        return Flow::kReturn;
      }
    }
    set_scheme(std::move(buffer_));
    buffer_.clear();
    if (state_override_) {
      // A port equal to the new scheme's default port is dropped.
      if (url_.port_ && url_.port_ == default_port(url_.scheme_)) {
        url_.port_.reset();
      }
      return Flow::kReturn;
    }
    if (url_.scheme_ == "file") {
      state_ = State::kFile;
    } else if (special_ && base_ != nullptr && base_->scheme_ == url_.scheme_) {
      state_ = State::kSpecialRelativeOrAuthority;
    } else if (special_) {
      state_ = State::kSpecialAuthoritySlashes;
    } else if (remaining().starts_with('/')) {
      state_ = State::kPathOrAuthority;
      ++pointer_;
    } else {
      // Any other non-special scheme gets an opaque path, as in "mailto:x".
      url_.path_.clear();
      url_.opaque_path_ = true;
      state_ = State::kOpaquePath;
    }
    return Flow::kContinue;
  }
  // No ':' ended the scheme, so the scan starts over from the beginning as a URL without a scheme.
  if (!state_override_) {
    buffer_.clear();
    state_ = State::kNoScheme;
    pointer_ = -1;
    return Flow::kContinue;
  }
  return fail("invalid scheme");
}

// https://url.spec.whatwg.org/#no-scheme-state
BasicParser::Flow BasicParser::no_scheme_state() {
  // A relative URL needs a base. Against a base with an opaque path, only a bare fragment is
  // allowed.
  if (base_ == nullptr || (base_->opaque_path_ && c() != '#')) {
    return fail("missing-scheme-non-relative-URL");
  }
  // "#f" against an opaque base keeps the base's path and query and replaces only the fragment.
  if (base_->opaque_path_ && c() == '#') {
    set_scheme(base_->scheme_);
    url_.path_ = base_->path_;
    url_.opaque_path_ = true;
    url_.query_ = base_->query_;
    url_.fragment_ = std::string();
    state_ = State::kFragment;
  } else if (base_->scheme_ != "file") {
    state_ = State::kRelative;
    --pointer_;
  } else {
    state_ = State::kFile;
    --pointer_;
  }
  return Flow::kContinue;
}

// https://url.spec.whatwg.org/#special-relative-or-authority-state
BasicParser::Flow BasicParser::special_relative_or_authority_state() {
  // "//" is consumed as a whole. Anything else is read again as a relative reference.
  if (c() == '/' && remaining().starts_with('/')) {
    state_ = State::kSpecialAuthorityIgnoreSlashes;
    ++pointer_;
  } else {
    state_ = State::kRelative;
    --pointer_;
  }
  return Flow::kContinue;
}

// https://url.spec.whatwg.org/#path-or-authority-state
BasicParser::Flow BasicParser::path_or_authority_state() {
  if (c() == '/') {
    state_ = State::kAuthority;
  } else {
    state_ = State::kPath;
    --pointer_;
  }
  return Flow::kContinue;
}

// https://url.spec.whatwg.org/#relative-state
BasicParser::Flow BasicParser::relative_state() {
  // Without a slash, the base's parts are copied. '?' replaces the query; '#' keeps the base query
  // and starts a fragment; any other code point drops the query and the last path segment. At EOF
  // the result is the base without its fragment.
  set_scheme(base_->scheme_);
  const int ch = c();
  if (is_slash_like(ch)) {
    state_ = State::kRelativeSlash;
    return Flow::kContinue;
  }
  url_.username_ = base_->username_;
  url_.password_ = base_->password_;
  url_.host_ = base_->host_;
  url_.port_ = base_->port_;
  url_.path_ = base_->path_;
  url_.opaque_path_ = base_->opaque_path_;
  url_.query_ = base_->query_;
  if (ch == '?') {
    url_.query_ = std::string();
    state_ = State::kQuery;
  } else if (ch == '#') {
    url_.fragment_ = std::string();
    state_ = State::kFragment;
  } else if (ch != kEof) {
    url_.query_.reset();
    shorten_path();
    state_ = State::kPath;
    --pointer_;
  }
  return Flow::kContinue;
}

// https://url.spec.whatwg.org/#relative-slash-state
BasicParser::Flow BasicParser::relative_slash_state() {
  const int ch = c();
  if (special_ && (ch == '/' || ch == '\\')) {
    state_ = State::kSpecialAuthorityIgnoreSlashes;
  } else if (ch == '/') {
    state_ = State::kAuthority;
  } else {
    url_.username_ = base_->username_;
    url_.password_ = base_->password_;
    url_.host_ = base_->host_;
    url_.port_ = base_->port_;
    state_ = State::kPath;
    --pointer_;
  }
  return Flow::kContinue;
}

// https://url.spec.whatwg.org/#special-authority-slashes-state
BasicParser::Flow BasicParser::special_authority_slashes_state() {
  // Both branches lead to the same state. Only "//" is consumed; otherwise the current code point
  // is read again.
  if (c() == '/' && remaining().starts_with('/')) {
    state_ = State::kSpecialAuthorityIgnoreSlashes;
    ++pointer_;
  } else {
    state_ = State::kSpecialAuthorityIgnoreSlashes;
    --pointer_;
  }
  return Flow::kContinue;
}

// https://url.spec.whatwg.org/#special-authority-ignore-slashes-state
BasicParser::Flow BasicParser::special_authority_ignore_slashes_state() {
  // Any number of '/' or '\\' are skipped before the authority.
  if (c() != '/' && c() != '\\') {
    state_ = State::kAuthority;
    --pointer_;
  }
  return Flow::kContinue;
}

// https://url.spec.whatwg.org/#authority-state
BasicParser::Flow BasicParser::authority_state() {
  const int ch = c();
  // Each '@' moves the buffer into the credentials, and the first ':' switches from username to
  // password. For a later '@', the earlier '@' belongs to the userinfo, so "%40" is put in front
  // of the buffer first.
  if (ch == '@') {
    if (at_sign_seen_) {
      buffer_.insert(0, "%40");
    }
    at_sign_seen_ = true;
    for (std::size_t i = 0; i < buffer_.size(); ++i) {
      if (buffer_[i] == ':' && !password_token_seen_) {
        password_token_seen_ = true;
        continue;
      }
      std::string& target = password_token_seen_ ? url_.password_ : url_.username_;
      percent_encode_append(target, std::string_view(buffer_).substr(i, 1),
                            encode_sets::kUserinfo);
    }
    buffer_.clear();
  } else if (ch == kEof || ch == '/' || ch == '?' || ch == '#' || (special_ && ch == '\\')) {
    if (at_sign_seen_ && buffer_.empty()) {
      return fail("host-missing");
    }
    // Moves back past the whole buffer plus one, so the increment lands on the first host
    // character. For "u@host/" at '/', with buffer "host", the pointer moves back 5 to '@'.
    pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
    buffer_.clear();
    state_ = State::kHost;
  } else {
    buffer_.push_back(static_cast<char>(ch));
  }
  return Flow::kContinue;
}

// https://url.spec.whatwg.org/#host-state (also the hostname state)
BasicParser::Flow BasicParser::host_state() {
  const int ch = c();
  // With an override on a file URL, host parsing is handed to the file-host state.
  if (state_override_ && url_.scheme_ == "file") {
    --pointer_;
    state_ = State::kFileHost;
    return Flow::kContinue;
  }
  // Inside brackets, ':' belongs to the IPv6 literal.
  if (ch == ':' && !inside_brackets_) {
    if (buffer_.empty()) {
      return fail("host-missing");
    }
    if (state_override_ == State::kHostname) {
      return fail("port given to the hostname setter");
    }
    // Non-special schemes get an opaque host.
    auto host = parse_host(buffer_, !special_);
    if (!host) {
      return fail(std::move(host.error().message));
    }
    url_.host_ = std::move(*host);
    buffer_.clear();
    state_ = State::kPort;
    return Flow::kContinue;
  }
  if (ch == kEof || ch == '/' || ch == '?' || ch == '#' || (special_ && ch == '\\')) {
    // Steps back so the path-start state sees the delimiter.
    --pointer_;
    if (special_ && buffer_.empty()) {
      return fail("host-missing");
    }
    // An override that would give an empty host to a URL with credentials or a port leaves the URL
    // unchanged.
    if (state_override_ && buffer_.empty() && (url_.has_credentials() || url_.port_)) {
      return Flow::kReturn;
    }
    auto host = parse_host(buffer_, !special_);
    if (!host) {
      return fail(std::move(host.error().message));
    }
    url_.host_ = std::move(*host);
    buffer_.clear();
    state_ = State::kPathStart;
    return state_override_ ? Flow::kReturn : Flow::kContinue;
  }
  if (ch == '[') {
    inside_brackets_ = true;
  } else if (ch == ']') {
    inside_brackets_ = false;
  }
  buffer_.push_back(static_cast<char>(ch));
  return Flow::kContinue;
}

// https://url.spec.whatwg.org/#port-state
BasicParser::Flow BasicParser::port_state() {
  const int ch = c();
  if (is_ascii_digit(ch)) {
    buffer_.push_back(static_cast<char>(ch));
    return Flow::kContinue;
  }
  // Under an override, any non-digit ends the port. Without one, only a delimiter ends it, and any
  // other code point fails.
  if (ch == kEof || ch == '/' || ch == '?' || ch == '#' || (special_ && ch == '\\') ||
      state_override_) {
    if (!buffer_.empty()) {
      std::uint32_t port = 0;
      // The check after each digit keeps the uint32 from overflowing: "65536" fails on its last
      // digit, while "0080" gives 80.
      for (const char digit : buffer_) {
        port = port * kDecimal + static_cast<std::uint32_t>(digit - '0');
        if (port > kMaxPort) {
          return fail("port-out-of-range");
        }
      }
      const auto port16 = static_cast<std::uint16_t>(port);
      if (default_port(url_.scheme_) == port16) {
        url_.port_.reset();
      } else {
        url_.port_ = port16;
      }
      buffer_.clear();
      if (state_override_) {
        return Flow::kReturn;
      }
    }
    // An override that gives no digits fails.
    if (state_override_) {
      return fail("port-invalid");
    }
    state_ = State::kPathStart;
    --pointer_;
    return Flow::kContinue;
  }
  return fail("port-invalid");
}

// https://url.spec.whatwg.org/#file-state
BasicParser::Flow BasicParser::file_state() {
  // The host starts empty and is replaced by the base's host if this turns out to be relative to a
  // file base.
  set_scheme("file");
  url_.host_ = std::string();
  const int ch = c();
  if (ch == '/' || ch == '\\') {
    state_ = State::kFileSlash;
  } else if (base_ != nullptr && base_->scheme_ == "file") {
    url_.host_ = base_->host_;
    url_.path_ = base_->path_;
    url_.opaque_path_ = base_->opaque_path_;
    url_.query_ = base_->query_;
    if (ch == '?') {
      url_.query_ = std::string();
      state_ = State::kQuery;
    } else if (ch == '#') {
      url_.fragment_ = std::string();
      state_ = State::kFragment;
    } else if (ch != kEof) {
      url_.query_.reset();
      // Input that starts with its own drive letter replaces the base path; otherwise it is
      // resolved against the base path without its last segment.
      if (!starts_with_windows_drive_letter(from_pointer())) {
        shorten_path();
      } else {
        url_.path_.clear();
      }
      state_ = State::kPath;
      --pointer_;
    }
  } else {
    state_ = State::kPath;
    --pointer_;
  }
  return Flow::kContinue;
}

// https://url.spec.whatwg.org/#file-slash-state
BasicParser::Flow BasicParser::file_slash_state() {
  const int ch = c();
  if (ch == '/' || ch == '\\') {
    state_ = State::kFileHost;
    return Flow::kContinue;
  }
  if (base_ != nullptr && base_->scheme_ == "file") {
    url_.host_ = base_->host_;
    const std::string_view base_first = first_segment(base_->path_);
    if (!starts_with_windows_drive_letter(from_pointer()) && !base_->opaque_path_ &&
        !base_->path_.empty() && is_normalized_windows_drive_letter(base_first)) {
      url_.path_ += '/';
      url_.path_ += base_first;
    }
  }
  state_ = State::kPath;
  --pointer_;
  return Flow::kContinue;
}

// https://url.spec.whatwg.org/#file-host-state
BasicParser::Flow BasicParser::file_host_state() {
  const int ch = c();
  if (ch == kEof || ch == '/' || ch == '\\' || ch == '?' || ch == '#') {
    --pointer_;
    if (!state_override_ && is_windows_drive_letter(buffer_)) {
      // The buffer is kept: the path state takes it as the first segment.
      state_ = State::kPath;
    } else if (buffer_.empty()) {
      url_.host_ = std::string();
      if (state_override_) {
        return Flow::kReturn;
      }
      state_ = State::kPathStart;
    } else {
      auto host = parse_host(buffer_, !special_);
      if (!host) {
        return fail(std::move(host.error().message));
      }
      // "localhost" is stored as an empty host.
      if (*host == "localhost") {
        host->clear();
      }
      url_.host_ = std::move(*host);
      if (state_override_) {
        return Flow::kReturn;
      }
      buffer_.clear();
      state_ = State::kPathStart;
    }
    return Flow::kContinue;
  }
  buffer_.push_back(static_cast<char>(ch));
  return Flow::kContinue;
}

// https://url.spec.whatwg.org/#path-start-state
BasicParser::Flow BasicParser::path_start_state() {
  const int ch = c();
  // Special URLs always go to the path state. A leading slash or backslash is consumed; any other
  // code point is read again.
  if (special_) {
    state_ = State::kPath;
    if (ch != '/' && ch != '\\') {
      --pointer_;
    }
  } else if (!state_override_ && ch == '?') {
    url_.query_ = std::string();
    state_ = State::kQuery;
  } else if (!state_override_ && ch == '#') {
    url_.fragment_ = std::string();
    state_ = State::kFragment;
  } else if (ch != kEof) {
    state_ = State::kPath;
    if (ch != '/') {
      --pointer_;
    }
  } else if (state_override_ && !url_.host_) {
    url_.path_ += '/';
  }
  return Flow::kContinue;
}

// https://url.spec.whatwg.org/#path-state
BasicParser::Flow BasicParser::path_state() {
  const int ch = c();
  const bool slash = is_slash_like(ch);
  if (ch == kEof || slash || (!state_override_ && (ch == '?' || ch == '#'))) {
    // When ".." is not followed by a slash, a trailing "/" stands for an empty last segment:
    // "/a/b/.." gives "/a/".
    if (is_double_dot_segment(buffer_)) {
      shorten_path();
      if (!slash) {
        url_.path_ += '/';
      }
    } else if (is_single_dot_segment(buffer_)) {
      if (!slash) {
        url_.path_ += '/';
      }
    } else {
      // A drive letter in the first segment of a file path is normalised: "C|" becomes "C:".
      if (url_.scheme_ == "file" && url_.path_.empty() && is_windows_drive_letter(buffer_)) {
        buffer_[1] = ':';
      }
      url_.path_ += '/';
      url_.path_ += buffer_;
    }
    buffer_.clear();
    if (ch == '?') {
      url_.query_ = std::string();
      state_ = State::kQuery;
    } else if (ch == '#') {
      url_.fragment_ = std::string();
      state_ = State::kFragment;
    }
    return Flow::kContinue;
  }
  // The code points up to the next delimiter all go to the buffer, so they are taken at once.
  const auto start = static_cast<std::size_t>(pointer_);
  // Stops just before the delimiter and sets the pointer to stop - 1, so the loop's increment
  // lands on it and the branch above ends the segment.
  std::size_t stop = start + 1;
  while (stop < input_.size() && !ends_path_segment(input_[stop])) {
    ++stop;
  }
  percent_encode_append(buffer_, input_.substr(start, stop - start), encode_sets::kPath);
  pointer_ = static_cast<std::ptrdiff_t>(stop) - 1;
  return Flow::kContinue;
}

// This must stay in step with the delimiter test at the top of path_state, or the bulk copy would
// swallow a delimiter.
bool BasicParser::ends_path_segment(char c) const noexcept {
  return c == '/' || (special_ && c == '\\') || (!state_override_ && (c == '?' || c == '#'));
}

// https://url.spec.whatwg.org/#cannot-be-a-base-url-path-state
BasicParser::Flow BasicParser::opaque_path_state() {
  const int ch = c();
  if (ch == '?') {
    url_.query_ = std::string();
    state_ = State::kQuery;
  } else if (ch == '#') {
    url_.fragment_ = std::string();
    state_ = State::kFragment;
  } else if (ch == ' ') {
    // A space right before the query or fragment is encoded so it survives their removal.
    const std::string_view rest = remaining();
    if (rest.starts_with('?') || rest.starts_with('#')) {
      url_.path_ += "%20";
    } else {
      url_.path_ += ' ';
    }
  } else if (ch != kEof) {
    const char byte = static_cast<char>(ch);
    // Every other byte is written with only the C0-control set encoded.
    percent_encode_append(url_.path_, std::string_view(&byte, 1), encode_sets::kC0Control);
  }
  return Flow::kContinue;
}

// https://url.spec.whatwg.org/#query-state
BasicParser::Flow BasicParser::query_state() {
  const int ch = c();
  // Query text is encoded only when the query ends, with a set that depends on whether the scheme
  // is special. Under an override, '#' is part of the query.
  if ((!state_override_ && ch == '#') || ch == kEof) {
    const EncodeSet& set = special_ ? encode_sets::kSpecialQuery : encode_sets::kQuery;
    // Makes an empty query exist, so "x?" has "" as its query rather than no query.
    if (!url_.query_) {
      url_.query_ = std::string();
    }
    percent_encode_append(*url_.query_, buffer_, set);
    buffer_.clear();
    if (ch == '#') {
      url_.fragment_ = std::string();
      state_ = State::kFragment;
    }
  } else {
    // Everything up to the fragment (or the end) is buffered at once.
    const auto start = static_cast<std::size_t>(pointer_);
    // find returns npos when there is no '#', and min turns that into the input size.
    const std::size_t stop =
        state_override_ ? input_.size() : std::min(input_.find('#', start), input_.size());
    buffer_.append(input_.substr(start, stop - start));
    pointer_ = static_cast<std::ptrdiff_t>(stop) - 1;
  }
  return Flow::kContinue;
}

// https://url.spec.whatwg.org/#fragment-state
BasicParser::Flow BasicParser::fragment_state() {
  // Consumes the rest of the input at once: every remaining code point goes to the fragment.
  const std::string_view rest = from_pointer();
  if (!rest.empty()) {
    if (!url_.fragment_) {
      url_.fragment_ = std::string();
    }
    percent_encode_append(*url_.fragment_, rest, encode_sets::kFragment);
    // Moving the pointer to the end makes run stop after this call.
    pointer_ = static_cast<std::ptrdiff_t>(input_.size());
  }
  return Flow::kContinue;
}

}  // namespace platform::url::detail
