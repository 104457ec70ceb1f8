// The compiled-in table of assets served on the local asset origin.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace platform::assets {

// One asset: its path key ("/index.html") and one complete Brotli stream (RFC 7932) of its bytes.
struct AssetEntry {
  std::string_view key;
  std::span<const std::uint8_t> content;
};

// A read-only table of assets; the entries live in the executable's constant data.
struct AssetTable {
  std::span<const AssetEntry> entries;
};

// The entry whose key equals `key` byte for byte, or none.
[[nodiscard]] const AssetEntry* find_entry(const AssetTable& table, std::string_view key) noexcept;

// The asset's bytes, decompressed into a buffer the caller owns; none when no entry has that key
// or its stream does not decode.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> get_asset(const AssetTable& table,
                                                                 std::string_view key);

}  // namespace platform::assets
