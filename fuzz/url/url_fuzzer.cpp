// The URL parser and its setters: aborts on a crash, a sanitizer report, a serialisation that
// does not read back as itself, or a record of the plain road that the state machine would not give.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/url/parser.h"
#include "platform/url/url.h"

namespace {

using platform::url::Url;

void require_round_trip(const Url& url) {
  const std::string href = url.href();
  const auto again = Url::parse(href);
  if (!again || again->href() != href) {
    std::abort();
  }
}

void require_plain_road_agrees(std::string_view input) {
  using platform::url::detail::BasicParser;
  const auto plain = BasicParser::parse_plain(input);
  if (!plain) {
    return;
  }
  const auto states = BasicParser::parse_by_states(input, nullptr);
  if (!states || *states != *plain) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // The first half is the input, the second a setter value, so setters see arbitrary bytes too.
  const std::string_view whole(input);
  const std::string_view first = whole.substr(0, size / 2);
  const std::string_view second = whole.substr(size / 2);

  require_plain_road_agrees(whole);
  auto url = Url::parse(whole);
  if (url) {
    require_round_trip(*url);
    (void)url->origin();
  }
  auto relative = Url::parse(first, std::string_view("https://example.com/dir/file?q#f"));
  if (relative) {
    require_round_trip(*relative);
    relative->set_host(second);
    require_round_trip(*relative);
    relative->set_pathname(second);
    require_round_trip(*relative);
    relative->set_protocol(second);
    require_round_trip(*relative);
    relative->set_search(second);
    relative->set_hash(second);
    relative->set_port(second);
    relative->set_username(second);
    require_round_trip(*relative);
  }
  (void)platform::url::parse_form_urlencoded(whole);
  return 0;
}
