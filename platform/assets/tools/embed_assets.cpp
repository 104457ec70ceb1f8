// Build-time tool: compresses files with Brotli and writes a C++ source holding them as an asset
// table. Each stream is decoded again before it is written, so only streams that decode are embedded.
//
// usage: korvana_embed_assets OUTPUT.cpp INCLUDE NAMESPACE FUNCTION ROOT FILE...
//   INCLUDE    header that declares `const platform::assets::AssetTable& FUNCTION() noexcept`
//   ROOT       folder the keys are relative to; each FILE is a path relative to ROOT
#include <brotli/encode.h>

#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "platform/assets/brotli_decode.h"

namespace {

constexpr int kQuality = BROTLI_MAX_QUALITY;
constexpr int kWindowBits = BROTLI_DEFAULT_WINDOW;
constexpr int kBytesPerLine = 16;
constexpr int kFirstFileArgument = 6;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

struct Asset {
  std::string key;
  std::vector<std::uint8_t> compressed;
};

std::expected<std::vector<std::uint8_t>, std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::unexpected("cannot open " + path.string());
  }
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
  if (in.bad()) {
    return std::unexpected("cannot read " + path.string());
  }
  return bytes;
}

std::expected<std::vector<std::uint8_t>, std::string> compress(
    std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(bytes.size()));
  std::size_t size = out.size();
  if (out.empty() || BrotliEncoderCompress(kQuality, kWindowBits, BROTLI_MODE_GENERIC,
                                           bytes.size(), bytes.data(), &size,
                                           out.data()) != BROTLI_TRUE) {
    return std::unexpected(std::string{"brotli compression failed"});
  }
  out.resize(size);
  return out;
}

// The table key of a file: its path relative to the root, with forward slashes and a leading "/".
std::string key_for(const std::filesystem::path& relative) {
  return "/" + relative.lexically_normal().generic_string();
}

std::expected<Asset, std::string> load_asset(const std::filesystem::path& root,
                                             const std::filesystem::path& relative) {
  auto bytes = read_file(root / relative);
  if (!bytes) {
    return std::unexpected(bytes.error());
  }
  auto compressed = compress(*bytes);
  if (!compressed) {
    return std::unexpected(compressed.error() + " for " + relative.string());
  }
  auto round_trip = platform::assets::brotli_decompress(*compressed);
  if (!round_trip || *round_trip != *bytes) {
    return std::unexpected("compressed " + relative.string() + " does not decode to its bytes");
  }
  return Asset{key_for(relative), std::move(*compressed)};
}

// A C++ string literal for a key; keys are file paths, so only quotes and backslashes need escapes.
std::string literal(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
    }
    out += c;
  }
  return out + "\"";
}

std::string render(const std::vector<Asset>& assets, const std::string& include,
                   const std::string& name_space, const std::string& function) {
  std::ostringstream out;
  out << "// Generated at build time by korvana_embed_assets. Do not edit.\n"
      << "#include " << literal(include) << "\n\n"
      << "#include <cstdint>\n\n"
      << "namespace {\n\n";
  for (std::size_t i = 0; i < assets.size(); ++i) {
    out << "constexpr std::uint8_t kAsset" << i << "[] = {";
    for (std::size_t b = 0; b < assets[i].compressed.size(); ++b) {
      out << (b % kBytesPerLine == 0 ? "\n   " : "") << ' '
          << static_cast<unsigned>(assets[i].compressed[b]) << ',';
    }
    out << "\n};\n\n";
  }
  out << "constexpr platform::assets::AssetEntry kEntries[] = {\n";
  for (std::size_t i = 0; i < assets.size(); ++i) {
    out << "    {" << literal(assets[i].key) << ", kAsset" << i << "},\n";
  }
  out << "};\n\n"
      << "constexpr platform::assets::AssetTable kTable{kEntries};\n\n"
      << "}  // namespace\n\n"
      << "namespace " << name_space << " {\n\n"
      << "const platform::assets::AssetTable& " << function << "() noexcept { return kTable; }\n\n"
      << "}  // namespace " << name_space << "\n";
  return out.str();
}

std::expected<void, std::string> write_if_changed(const std::filesystem::path& path,
                                                  const std::string& text) {
  if (auto existing = read_file(path);
      existing && std::string(existing->begin(), existing->end()) == text) {
    return {};
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) {
    return std::unexpected("cannot write " + path.string());
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  if (args.size() <= kFirstFileArgument) {
    std::fputs("usage: korvana_embed_assets OUTPUT.cpp INCLUDE NAMESPACE FUNCTION ROOT FILE...\n",
               stderr);
    return kExitUsage;
  }
  const std::filesystem::path root{args[5]};
  std::vector<Asset> assets;
  for (std::size_t i = kFirstFileArgument; i < args.size(); ++i) {
    auto asset = load_asset(root, args[i]);
    if (!asset) {
      std::fprintf(stderr, "korvana_embed_assets: %s\n", asset.error().c_str());
      return kExitFailure;
    }
    assets.push_back(std::move(*asset));
  }
  if (auto written = write_if_changed(args[1], render(assets, args[2], args[3], args[4]));
      !written) {
    std::fprintf(stderr, "korvana_embed_assets: %s\n", written.error().c_str());
    return kExitFailure;
  }
  return 0;
}
