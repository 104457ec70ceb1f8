/*
 * Builds a JsonDocument from nlohmann's SAX events so that each member name given twice in an
 * object is recorded by its pointer. DocumentBuilder keeps a stack of open containers, each
 * carrying its own JSON Pointer. Each finished scalar or container goes into the one on top, or
 * becomes the document's value once the stack is empty. parse_json_document refuses a byte-order
 * mark, runs the strict parse, then takes the value or the recorded error.
 */
#include "src/settings/json_document.h"

#include <utility>
#include <vector>

namespace korvana {
namespace {

using nlohmann::json;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Builds the value as nlohmann's own DOM builder would, but keeps track of where each open
// container sits so that a repeated member name can be reported by its pointer.
class DocumentBuilder {
 public:
  bool null() { return put(json(nullptr)); }
  bool boolean(bool value) { return put(json(value)); }
  bool number_integer(json::number_integer_t value) { return put(json(value)); }
  bool number_unsigned(json::number_unsigned_t value) { return put(json(value)); }
  bool number_float(json::number_float_t value, const json::string_t& /*text*/) {
    return put(json(value));
  }
  bool string(json::string_t& value) { return put(json(std::move(value))); }
  bool binary(json::binary_t& /*value*/) { return fail("binary values are not JSON"); }

  bool start_object(std::size_t /*size*/) { return open(json::object()); }
  bool key(json::string_t& name) {
    // The name waits in the parent until the value's own event arrives, where put or
    // next_child_pointer reads it.
    open_.back().key = std::move(name);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t /*size*/) { return open(json::array()); }
  bool end_array() { return close(); }

  // Returning false stops the parse; the library's message becomes the error that take() returns.
  bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                   const nlohmann::detail::exception& error) {
    return fail(error.what());
  }

  [[nodiscard]] std::expected<JsonDocument, std::string> take() && {
    if (!error_.empty()) {
      return std::unexpected(std::move(error_));
    }
    return std::move(document_);
  }

 private:
  struct Container {
    json value;
    json::json_pointer pointer;
    std::string key;  // name of the member being read, for objects
  };

  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  [[nodiscard]] json::json_pointer next_child_pointer() const {
    const Container& parent = open_.back();
    if (parent.value.is_array()) {
      // In an array the child's index is the current size, since it is pushed next: under parent
      // "/a" with two elements, the child gets "/a/2".
      return parent.pointer / parent.value.size();
    }
    return parent.pointer / parent.key;
  }

  bool open(json container) {
    // Counts containers already open, so with 128 open the next one fails: 128 levels is the
    // deepest accepted.
    if (open_.size() >= kMaxJsonNestingDepth) {
      return fail("nesting too deep");
    }
    // The root has the empty pointer; a child's pointer is taken before the push, while its parent
    // is still on top.
    json::json_pointer pointer = open_.empty() ? json::json_pointer{} : next_child_pointer();
    open_.push_back(Container{std::move(container), std::move(pointer), {}});
    return true;
  }

  bool close() {
    json finished = std::move(open_.back().value);
    open_.pop_back();
    return put(std::move(finished));
  }

  bool put(json value) {
    if (open_.empty()) {
      document_.value = std::move(value);
      return true;
    }
    Container& parent = open_.back();
    if (parent.value.is_array()) {
      parent.value.push_back(std::move(value));
      return true;
    }
    auto& members = parent.value.get_ref<json::object_t&>();
    // For a name already present, inserted is false and the later value replaces the earlier one.
    const auto [member, inserted] = members.insert_or_assign(parent.key, std::move(value));
    if (!inserted) {
      // Example: {"a":{"b":1,"b":2}} records "/a/b".
      document_.repeated_members.insert((parent.pointer / member->first).to_string());
    }
    return true;
  }

  JsonDocument document_;
  std::vector<Container> open_;
  std::string error_;
};

}  // namespace

bool JsonDocument::is_repeated(const nlohmann::json::json_pointer& member) const {
  return repeated_members.contains(member.to_string());
}

std::expected<JsonDocument, std::string> parse_json_document(std::string_view bytes) {
  // nlohmann's reader skips a leading byte-order mark; RFC 8259 text must not carry one here.
  if (bytes.starts_with(kByteOrderMark)) {
    return std::unexpected("byte-order mark");
  }
  DocumentBuilder builder;
  const bool parsed = json::sax_parse(bytes.begin(), bytes.end(), &builder,
                                      json::input_format_t::json, /*strict=*/true,
                                      /*ignore_comments=*/false);
  auto document = std::move(builder).take();
  // Covers a parse that stopped without any event setting an error, so a half-built value is never
  // returned.
  if (!parsed && document) {
    return std::unexpected("not a JSON text");
  }
  return document;
}

}  // namespace korvana
