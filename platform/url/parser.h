// The basic URL parser (https://url.spec.whatwg.org/#concept-basic-url-parser).
#pragma once

#include <expected>
#include <optional>
#include <string_view>

#include "platform/url/url.h"

namespace platform::url::detail {

// The parser's states, named as in the Standard.
enum class State {
  kSchemeStart,
  kScheme,
  kNoScheme,
  kSpecialRelativeOrAuthority,
  kPathOrAuthority,
  kRelative,
  kRelativeSlash,
  kSpecialAuthoritySlashes,
  kSpecialAuthorityIgnoreSlashes,
  kAuthority,
  kHost,
  kHostname,
  kPort,
  kFile,
  kFileSlash,
  kFileHost,
  kPathStart,
  kPath,
  kOpaquePath,
  kQuery,
  kFragment,
};

class BasicParser {
 public:
  // Parses `input` into a new URL record: by the plain road where it applies, else by the states.
  [[nodiscard]] static std::expected<Url, ParseError> parse(std::string_view input,
                                                            const Url* base);

  // The state machine alone, whatever the input.
  [[nodiscard]] static std::expected<Url, ParseError> parse_by_states(std::string_view input,
                                                                      const Url* base);

  // The common case on a road of its own: an absolute URL of a special scheme other than "file",
  // all printable ASCII, whose components the states would take as they are (a plain domain or
  // dotted-decimal IPv4 host, no credentials, no dot segments, nothing to percent-encode). Gives
  // the record the states would give, or none where the input needs them; never fails.
  [[nodiscard]] static std::optional<Url> parse_plain(std::string_view input);

  // Runs the parser on an existing record from `state_override`, as the API's setters do.
  // A failure may leave earlier steps' changes in place, as in the Standard.
  static std::expected<void, ParseError> parse_with_override(std::string_view input, Url& url,
                                                             State state_override);

 private:
  enum class Flow { kContinue, kReturn, kFailure };

  BasicParser(std::string_view input, const Url* base, Url& url,
              std::optional<State> state_override);

  std::expected<void, ParseError> run();

  Flow scheme_start_state();
  Flow scheme_state();
  Flow no_scheme_state();
  Flow special_relative_or_authority_state();
  Flow path_or_authority_state();
  Flow relative_state();
  Flow relative_slash_state();
  Flow special_authority_slashes_state();
  Flow special_authority_ignore_slashes_state();
  Flow authority_state();
  Flow host_state();
  Flow port_state();
  Flow file_state();
  Flow file_slash_state();
  Flow file_host_state();
  Flow path_start_state();
  Flow path_state();
  Flow opaque_path_state();
  Flow query_state();
  Flow fragment_state();

  Flow fail(std::string message);
  [[nodiscard]] int c() const noexcept;
  [[nodiscard]] std::string_view remaining() const noexcept;
  [[nodiscard]] std::string_view from_pointer() const noexcept;
  [[nodiscard]] bool url_is_special() const noexcept { return special_; }
  void set_scheme(std::string scheme);
  void shorten_path();
  [[nodiscard]] bool is_slash_like(int code_point) const noexcept;
  [[nodiscard]] bool ends_path_segment(char c) const noexcept;

  std::string_view input_;
  const Url* base_;
  Url& url_;
  std::optional<State> state_override_;
  State state_;
  std::ptrdiff_t pointer_ = 0;
  std::string buffer_;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
  bool special_ = false;  // whether url_'s scheme is special, kept in step with it
  std::string error_;
};

}  // namespace platform::url::detail
