/*
 * Renders JSON values in the wording of argument errors and converts a JSON value to a string, u32
 * or bool. A wrong kind of value fails as "invalid type: ..., expected ..." and a number of the
 * right kind but out of range as "invalid value: ..., expected ...".
 */
#include "platform/ipc/json_mismatch.h"

#include <array>
#include <charconv>
#include <limits>
#include <string_view>

namespace platform::ipc {

namespace {

constexpr std::string_view kExpectedString = "a string";
constexpr std::string_view kExpectedU32 = "u32";
constexpr std::string_view kExpectedBool = "a boolean";
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7f;
constexpr unsigned char kUtf8C1Lead = 0xc2;
constexpr unsigned char kC1First = 0x80;
constexpr unsigned char kC1Last = 0x9f;

// Lowercase hexadecimal without prefix or padding: 0x1b gives "1b"; it is only called with single
// bytes here, so it yields at most two digits.
std::string hex(unsigned value) {
  std::array<char, 8> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, 16);
  return std::string(buffer.data(), result.ptr);
}

// Quoted, with quotes, backslashes and control characters (C0, DEL, C1) escaped.
std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '\0': out += "\\0"; continue;
      default: break;
    }
    if (c < kFirstPrintable || c == kDelete) {
      out += "\\u{" + hex(c) + "}";
    } else if (c == kUtf8C1Lead && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= kC1First &&
               static_cast<unsigned char>(text[i + 1]) <= kC1Last) {
      out += "\\u{" + hex(static_cast<unsigned char>(text[++i])) + "}";
    } else {
      // Everything else, other UTF-8 multibyte sequences included, is copied byte for byte.
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Shortest text that reads back as the same number, always with a decimal point or an exponent.
std::string float_text(double value) {
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  std::string text(buffer.data(), result.ptr);
  // std::to_chars writes a positive exponent as "1e+20"; the plus is dropped, giving "1e20".
  if (const auto plus = text.find("e+"); plus != std::string::npos) text.erase(plus + 1, 1);
  // A whole number such as 3 comes back as "3" and gets ".0"; 'n' and 'i' leave "nan" and "inf"
  // unchanged.
  if (text.find_first_of(".eni") == std::string::npos) text += ".0";
  return text;
}

std::unexpected<std::string> invalid_type(const nlohmann::json& value, std::string_view expected) {
  return std::unexpected("invalid type: " + describe_json_value(value) + ", expected " + std::string(expected));
}

std::unexpected<std::string> invalid_value(const nlohmann::json& value, std::string_view expected) {
  return std::unexpected("invalid value: " + describe_json_value(value) + ", expected " + std::string(expected));
}

}  // namespace

std::string describe_json_value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case nlohmann::json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case nlohmann::json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + float_text(value.get<double>()) + "`";
    case nlohmann::json::value_t::string: return "string " + debug_quoted(value.get_ref<const std::string&>());
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    case nlohmann::json::value_t::binary: return "byte array";
    // A discarded value only marks a failed parse and falls through to the generic text.
    case nlohmann::json::value_t::discarded: break;
  }
  return "unknown value";
}

std::expected<std::string, std::string> json_to_string(const nlohmann::json& value) {
  if (!value.is_string()) return invalid_type(value, kExpectedString);
  return value.get<std::string>();
}

std::expected<std::uint32_t, std::string> json_to_u32(const nlohmann::json& value) {
  constexpr auto kMax = std::numeric_limits<std::uint32_t>::max();
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > kMax) return invalid_value(value, kExpectedU32);
    return static_cast<std::uint32_t>(number);
  }
  // Signed storage, which the parser uses for negative numbers, is accepted only from 0 to
  // 4294967295: -1 gives "invalid value: integer `-1`, expected u32", while a float such as 3.0
  // falls through to "invalid type: floating point `3.0`, expected u32".
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number < 0 || static_cast<std::uint64_t>(number) > kMax) return invalid_value(value, kExpectedU32);
    return static_cast<std::uint32_t>(number);
  }
  return invalid_type(value, kExpectedU32);
}

std::expected<bool, std::string> json_to_bool(const nlohmann::json& value) {
  if (!value.is_boolean()) return invalid_type(value, kExpectedBool);
  return value.get<bool>();
}

}  // namespace platform::ipc
