// The Content-Type of an asset: judged from its bytes first, from its path's extension second.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace platform::assets {

inline constexpr std::string_view kUnknownContentType = "application/octet-stream";

// The type the bytes identify by the WHATWG MIME Sniffing Standard's signatures for an unknown
// type (HTML, XML, PDF, images), or an empty view when they identify none.
[[nodiscard]] std::string_view sniff_content_type(std::span<const std::uint8_t> bytes) noexcept;

// The type named by the path's extension (ASCII case-insensitive), or an empty view.
[[nodiscard]] std::string_view content_type_for_extension(std::string_view path) noexcept;

// Sniffed type, else the extension's type, else application/octet-stream.
[[nodiscard]] std::string_view content_type_for(std::string_view path,
                                                std::span<const std::uint8_t> bytes) noexcept;

}  // namespace platform::assets
