/*
 * Reads and writes the window-state text, a JSON object that maps labels to window records.
 * Parsing streams the bytes through nlohmann's SAX interface into TableReader, a state machine
 * whose Place says where the parser is: before the table, in it, inside an object or array record,
 * inside a skipped unknown member, or past the end. Each record is checked as it closes and is
 * then inserted, replacing any earlier record with the same label. The first failure stores a
 * reason and returns false, which stops the parser; take() then hands back that reason. Writing
 * walks kMembers too, so reading and writing share one member list and order.
 */
#include "platform/window_state/window_state_file.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <type_traits>
#include <variant>

#include <nlohmann/json.hpp>

namespace platform::window_state {
namespace {

using nlohmann::json;

using Field =
    std::variant<std::uint32_t WindowRecord::*, std::int32_t WindowRecord::*, bool WindowRecord::*>;

// Pairs a JSON key with a pointer to the WindowRecord member it fills; the alternative held in
// Field decides whether the value must be an unsigned integer, a signed integer or a boolean.
struct Member {
  std::string_view key;
  Field field;
};

// The ten members in the order they are written, and in which the array form gives them.
constexpr std::array<Member, 10> kMembers{{
    {"width", &WindowRecord::width},
    {"height", &WindowRecord::height},
    {"x", &WindowRecord::x},
    {"y", &WindowRecord::y},
    {"prev_x", &WindowRecord::prev_x},
    {"prev_y", &WindowRecord::prev_y},
    {"maximized", &WindowRecord::maximized},
    {"visible", &WindowRecord::visible},
    {"decorated", &WindowRecord::decorated},
    {"fullscreen", &WindowRecord::fullscreen},
}};

// Spaces per nesting level that dump uses when it writes the file.
constexpr int kIndent = 2;
// The UTF-8 encoding of U+FEFF, refused at the very start of the input.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A linear search over the ten keys. An unknown key gives none, and the record reader then skips
// that member's value instead of refusing it.
[[nodiscard]] std::optional<std::size_t> member_index(std::string_view key) {
  for (std::size_t i = 0; i < kMembers.size(); ++i) {
    if (kMembers[i].key == key) {
      return i;
    }
  }
  return std::nullopt;
}

// A JSON number or literal as the reader met it; text and null fit no member.
using Scalar = std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double>;

// Accepts only the two integer alternatives, and only when std::in_range shows the value fits
// Integer unchanged; doubles, booleans and monostate give none. For example, an unsigned
// 4294967296 gives none for std::uint32_t, and a signed -1 gives none for std::uint32_t but -1 for
// std::int32_t.
template <class Integer>
[[nodiscard]] std::optional<Integer> integer_from(const Scalar& value) {
  if (const auto* negative = std::get_if<std::int64_t>(&value)) {
    if (std::in_range<Integer>(*negative)) {
      return static_cast<Integer>(*negative);
    }
  } else if (const auto* positive = std::get_if<std::uint64_t>(&value)) {
    if (std::in_range<Integer>(*positive)) {
      return static_cast<Integer>(*positive);
    }
  }
  return std::nullopt;
}

// Stores `value` in the record's member; false when its type or range does not fit.
[[nodiscard]] bool assign(WindowRecord& record, const Field& field, const Scalar& value) {
  // The visit picks the member's type at compile time. A bool member takes only true or false, and
  // an integer member takes only an in-range integer, so 1 never sets a flag and true never sets a
  // size. On false the record is left unchanged.
  return std::visit(
      [&](auto member) {
        using Target = std::remove_reference_t<decltype(record.*member)>;
        if constexpr (std::is_same_v<Target, bool>) {
          const auto* flag = std::get_if<bool>(&value);
          if (flag != nullptr) {
            record.*member = *flag;
          }
          return flag != nullptr;
        } else {
          const auto number = integer_from<Target>(value);
          if (number) {
            record.*member = *number;
          }
          return number.has_value();
        }
      },
      field);
}

// Reads the table as the parser walks the text, so that every record is checked as it ends,
// also one that a later record of the same label replaces.
class TableReader {
 public:
  // Null and strings become monostate so that they still reach scalar(). There they are ignored
  // under an unknown key and refused by assign() under a known one.
  bool null() { return scalar(std::monostate{}); }
  bool boolean(bool value) { return scalar(value); }
  bool number_integer(json::number_integer_t value) { return scalar(std::int64_t{value}); }
  bool number_unsigned(json::number_unsigned_t value) { return scalar(std::uint64_t{value}); }
  bool number_float(json::number_float_t value, const json::string_t& /*text*/) {
    return scalar(double{value});
  }
  bool string(json::string_t& /*value*/) { return scalar(std::monostate{}); }
  bool binary(json::binary_t& /*value*/) { return fail("binary values are not JSON"); }

  // The first object opens the table, and an object directly inside the table opens a record in
  // object form. Inside a record object it is a member's value, which is allowed only when the key
  // is unknown. In an array record or after the end it is refused.
  bool start_object(std::size_t /*size*/) {
    switch (place_) {
      case Place::Start:
        place_ = Place::Table;
        return true;
      case Place::Table:
        return begin_record(Place::RecordObject);
      case Place::RecordObject:
        return skip_or_refuse_container();
      case Place::Skipped:
        ++skipped_depth_;
        return true;
      case Place::RecordArray:
      case Place::End:
        break;
    }
    return fail(container_refusal());
  }

  // An array directly inside the table opens a record in array form. At the top level it is
  // refused as "not an object", and an array nested inside an array record is refused as a
  // non-scalar value.
  bool start_array(std::size_t /*size*/) {
    switch (place_) {
      case Place::Table:
        return begin_record(Place::RecordArray);
      case Place::RecordObject:
        return skip_or_refuse_container();
      case Place::Skipped:
        ++skipped_depth_;
        return true;
      case Place::Start:
      case Place::RecordArray:
      case Place::End:
        break;
    }
    return fail(container_refusal());
  }

  // Inside the table a key is the label of the record that follows; inside a record object it
  // selects the member. Elsewhere it belongs to a skipped value and is ignored.
  bool key(json::string_t& name) {
    switch (place_) {
      case Place::Table:
        label_ = std::move(name);
        return true;
      case Place::RecordObject:
        return record_key(name);
      default:
        return true;  // inside a skipped value
    }
  }

  // Closing the table moves to End, and any scalar after that fails with "text after the object".
  // Closing a record object needs all ten members seen. Any other close ends a container opened
  // inside a skipped member.
  bool end_object() {
    switch (place_) {
      case Place::Table:
        place_ = Place::End;
        return true;
      case Place::RecordObject:
        // store() sets a member's bit only after a successful assignment, and record_key() refuses
        // a second occurrence, so all() means each of the ten was given exactly once.
        if (!seen_.all()) {
          return fail("record \"" + label_ + "\" lacks a member");
        }
        return end_record();
      default:
        return end_skipped();
    }
  }

  // An array record must hold exactly ten values. An eleventh is refused in scalar() as it
  // arrives, so here only too few remain to check. Any other array end closes a container inside a
  // skipped member.
  bool end_array() {
    if (place_ == Place::RecordArray) {
      if (next_index_ != kMembers.size()) {
        return fail("record \"" + label_ + "\" is an array of fewer than ten values");
      }
      return end_record();
    }
    return end_skipped();
  }

  // The parser's own message becomes the reason, so syntax errors are reported in nlohmann's
  // words.
  bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                   const nlohmann::detail::exception& error) {
    return fail(error.what());
  }

  // A recorded failure is reported first, because place_ may be left anywhere after one. Without a
  // failure, the parse must still have closed the table.
  [[nodiscard]] std::expected<WindowTable, std::string> take() && {
    if (!error_.empty()) {
      return std::unexpected(std::move(error_));
    }
    if (place_ != Place::End) {
      return std::unexpected("not a JSON text");
    }
    return std::move(table_);
  }

 private:
  // Start until the outer object opens, Table between records, RecordObject or RecordArray inside
  // a record, Skipped inside a container under an unknown key, and End once the table has closed.
  enum class Place { Start, Table, RecordObject, RecordArray, Skipped, End };

  Place place_ = Place::Start;
  WindowTable table_;
  std::string label_;
  WindowRecord record_;
  // One bit per kMembers index, marking the members already stored for the current record.
  std::bitset<kMembers.size()> seen_;
  std::optional<std::size_t> member_;  // the record member whose value comes next, if known
  std::size_t next_index_ = 0;         // the array form's next position
  std::size_t skipped_depth_ = 0;      // containers open inside a skipped member
  std::string error_;

  // Keeps only the latest message. Returning false makes the SAX parser stop, so normally only one
  // message is set.
  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  // The same refusal serves a container at the top level and a container where a record needs a
  // scalar, told apart by place_.
  [[nodiscard]] std::string container_refusal() const {
    if (place_ == Place::Start) {
      return "the top level is not an object";
    }
    return "record \"" + label_ + "\" holds a value that is not a number or true or false";
  }

  // Resets all per-record state. record_ starts from kDefaultRecord, but both record forms need
  // all ten members stored before end_record(), so no default reaches the table.
  bool begin_record(Place form) {
    place_ = form;
    record_ = kDefaultRecord;
    seen_.reset();
    member_.reset();
    next_index_ = 0;
    return true;
  }

  // insert_or_assign lets a later record with the same label replace the earlier one. The label is
  // moved out, then cleared so that it no longer holds a moved-from value.
  bool end_record() {
    table_.insert_or_assign(std::move(label_), record_);
    label_.clear();
    place_ = Place::Table;
    return true;
  }

  // An unknown name leaves member_ empty, so its value is skipped. Only known names are checked
  // for repeats, so an unknown key given twice is allowed.
  bool record_key(std::string_view name) {
    member_ = member_index(name);
    if (member_ && seen_.test(*member_)) {
      return fail("record \"" + label_ + "\" gives \"" + std::string(name) + "\" twice");
    }
    return true;
  }

  // A container is a value only of a member the record does not know, which is skipped.
  bool skip_or_refuse_container() {
    // A container under a known key is refused, because every known member needs a number or a
    // boolean. Depth 1 counts the container just opened.
    if (member_) {
      return fail(container_refusal());
    }
    place_ = Place::Skipped;
    skipped_depth_ = 1;
    return true;
  }

  // Counts down the containers opened while skipping. When the one that began the skip closes, the
  // reader returns to the record object. For example, {"extra": [[1]]} opens at depth 1, goes to 2
  // and back to 1, then returns at 0.
  bool end_skipped() {
    if (--skipped_depth_ == 0) {
      place_ = Place::RecordObject;
    }
    return true;
  }

  // Routes every scalar by place. In an object record it goes to the selected member; in an array
  // record it goes to the next position in kMembers order. At the top level or directly in the
  // table it is refused.
  bool scalar(const Scalar& value) {
    switch (place_) {
      case Place::RecordObject:
        if (!member_) {
          return true;  // a member of another name
        }
        return store(*member_, value);
      case Place::RecordArray:
        // Ten values have already filled every member, so this is the eleventh.
        if (next_index_ == kMembers.size()) {
          return fail("record \"" + label_ + "\" is an array of more than ten values");
        }
        return store(next_index_++, value);
      case Place::Skipped:
        return true;
      case Place::Start:
        return fail("the top level is not an object");
      case Place::Table:
        return fail("record \"" + label_ + "\" is neither an object nor an array");
      case Place::End:
        break;
    }
    return fail("text after the object");
  }

  // The reason names the member, so a record whose width is 1.5 or -3 is refused as a wrong or
  // out-of-range "width".
  bool store(std::size_t index, const Scalar& value) {
    if (!assign(record_, kMembers[index].field, value)) {
      return fail("record \"" + label_ + "\" has a wrong or out-of-range \"" +
                  std::string(kMembers[index].key) + "\"");
    }
    seen_.set(index);
    return true;
  }
};

// ordered_json keeps insertion order, so the members come out in kMembers order. The visit reads
// each member with its own type, so flags are written as true or false and sizes and positions as
// numbers.
[[nodiscard]] nlohmann::ordered_json record_json(const WindowRecord& record) {
  nlohmann::ordered_json members = nlohmann::ordered_json::object();
  for (const Member& member : kMembers) {
    std::visit([&](auto field) { members[std::string(member.key)] = record.*field; },
               member.field);
  }
  return members;
}

}  // namespace

// The byte-order mark is checked on the raw bytes before the parser sees them. Strict mode also
// makes the parser reject anything after the top-level value.
std::expected<WindowTable, std::string> parse_window_state_text(std::string_view bytes) {
  // nlohmann's reader skips a leading byte-order mark; RFC 8259 text must not carry one here.
  if (bytes.starts_with(kByteOrderMark)) {
    return std::unexpected("byte-order mark");
  }
  // The reader lives only for this call, and take() moves the table out of it.
  TableReader reader;
  json::sax_parse(bytes.begin(), bytes.end(), &reader, json::input_format_t::json,
                  /*strict=*/true, /*ignore_comments=*/false);
  return std::move(reader).take();
}

std::string format_window_state_text(const WindowTable& table) {
  nlohmann::ordered_json text = nlohmann::ordered_json::object();
  for (const auto& [label, record] : table) {
    text[label] = record_json(record);
  }
  // Labels are the program's own; one that is not UTF-8 is written with U+FFFD rather than
  // losing the whole file.
  return text.dump(kIndent, ' ', /*ensure_ascii=*/false,
                   nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace platform::window_state
