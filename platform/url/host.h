// The host parser and serialisers (https://url.spec.whatwg.org/#hosts-(domains-and-ip-addresses)).
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "platform/url/url.h"

namespace platform::url::detail {

inline constexpr std::size_t kIpv6Pieces = 8;
using Ipv6Address = std::array<std::uint16_t, kIpv6Pieces>;

// The host parser; on success gives the serialised host ("" for an empty opaque host).
[[nodiscard]] std::expected<std::string, ParseError> parse_host(std::string_view input,
                                                                bool is_opaque);

[[nodiscard]] bool ends_in_a_number(std::string_view input);
[[nodiscard]] std::expected<std::uint32_t, ParseError> parse_ipv4(std::string_view input);
[[nodiscard]] std::expected<Ipv6Address, ParseError> parse_ipv6(std::string_view input);
[[nodiscard]] std::string serialize_ipv4(std::uint32_t address);
[[nodiscard]] std::string serialize_ipv6(const Ipv6Address& address);

[[nodiscard]] bool is_forbidden_host_code_point(unsigned char c) noexcept;
[[nodiscard]] bool is_forbidden_domain_code_point(unsigned char c) noexcept;

}  // namespace platform::url::detail
