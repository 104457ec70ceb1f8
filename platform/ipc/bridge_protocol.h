// The page bridge's wire form: what the bridge script sends and what the shell answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/ipc/args.h"

namespace platform::ipc {

// The custom URI scheme that carries page calls, and the global object pages call through.
inline constexpr std::string_view kBridgeScheme = "korvana-ipc";
inline constexpr std::string_view kBridgeGlobal = "__korvanaBridge";
// Larger request bodies are refused before they are read further.
inline constexpr std::size_t kMaxBridgeBodyBytes = std::size_t{1} << 20;

inline constexpr int kBridgeStatusResolved = 200;
inline constexpr int kBridgeStatusRejected = 400;

enum class BodyKind { json, bytes };

// A request is POST korvana-ipc://localhost/<kind>/<command, percent-encoded>.
struct BridgeTarget {
  std::string command;
  BodyKind kind = BodyKind::json;
};

[[nodiscard]] std::expected<BridgeTarget, std::string> parse_bridge_target(std::string_view method,
                                                                           std::string_view path);

// The arguments: a JSON object (text), or raw bytes. Non-JSON text, JSON that is not an object
// and bodies over the size limit are refused. A lone surrogate escape in the text reads as
// U+FFFD.
[[nodiscard]] std::expected<Body, std::string> decode_bridge_body(BodyKind kind,
                                                                  std::span<const std::uint8_t> bytes);

// The answer's HTTP status and compact JSON text, keys in the value's own order.
struct BridgeAnswer {
  int status = kBridgeStatusResolved;
  std::string json;
};
[[nodiscard]] BridgeAnswer bridge_answer(bool resolved, const nlohmann::ordered_json& value);

}  // namespace platform::ipc
