/*
 * Finds entries by linear scan and decompresses on every get_asset call, so each call yields a
 * fresh buffer. An unknown key and an undecodable stream both give nullopt.
 */
#include "platform/assets/asset_table.h"

#include <algorithm>

#include "platform/assets/brotli_decode.h"

namespace platform::assets {

const AssetEntry* find_entry(const AssetTable& table, std::string_view key) noexcept {
  // The first equal key wins, so a later duplicate is never found.
  const auto found = std::ranges::find(table.entries, key, &AssetEntry::key);
  return found == table.entries.end() ? nullptr : &*found;
}

std::optional<std::vector<std::uint8_t>> get_asset(const AssetTable& table, std::string_view key) {
  const AssetEntry* entry = find_entry(table, key);
  if (entry == nullptr) {
    return std::nullopt;
  }
  auto bytes = brotli_decompress(entry->content);
  if (!bytes) {
    return std::nullopt;
  }
  return std::move(*bytes);
}

}  // namespace platform::assets
