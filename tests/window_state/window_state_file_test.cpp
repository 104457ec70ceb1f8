#include "platform/window_state/window_state_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::window_state {
namespace {

// The file as the store writes it for one window "main".
constexpr std::string_view kMainFile = R"({
  "main": {
    "width": 1280,
    "height": 820,
    "x": 312,
    "y": 140,
    "prev_x": 300,
    "prev_y": 120,
    "maximized": false,
    "visible": true,
    "decorated": true,
    "fullscreen": false
  }
})";

constexpr WindowRecord kMain{.width = 1280, .height = 820, .x = 312, .y = 140, .prev_x = 300,
                             .prev_y = 120, .maximized = false, .visible = true,
                             .decorated = true, .fullscreen = false};

// A record of `main` with every member given, the member named `key` replaced by `value`
// (or left out when `value` is empty).
std::string main_record_with(const std::string& key, const std::string& value) {
  const std::vector<std::pair<std::string, std::string>> members{
      {"width", "1280"},       {"height", "820"},   {"x", "312"},
      {"y", "140"},            {"prev_x", "300"},   {"prev_y", "120"},
      {"maximized", "false"},  {"visible", "true"}, {"decorated", "true"},
      {"fullscreen", "false"}};
  std::string text = R"({"main":{)";
  bool first = true;
  for (const auto& [name, given] : members) {
    const std::string shown = name == key ? value : given;
    if (shown.empty()) {
      continue;
    }
    text += (first ? "" : ",") + ("\"" + name + "\":") + shown;
    first = false;
  }
  return text + "}}";
}

TEST(WindowStateFile, TheWrittenFormIsExact) {
  EXPECT_EQ(format_window_state_text({{"main", kMain}}), kMainFile);
  EXPECT_EQ(format_window_state_text({}), "{}");
}

TEST(WindowStateFile, AcceptedForms) {
  const WindowRecord popup{.width = 4294967295U, .height = 1, .x = -2147483648, .y = 2147483647,
                           .prev_x = -1, .prev_y = 0, .maximized = true, .visible = false,
                           .decorated = false, .fullscreen = true};
  struct Case {
    const char* name;
    std::string text;
    WindowTable expected;
  };
  const std::vector<Case> cases{
      {"the written form", std::string(kMainFile), {{"main", kMain}}},
      {"an empty table", "{}", {}},
      {"white space anywhere", " \t\r\n{ \"main\" :\n[1280 ,820,312,140,300,120,false,true,true,false] } \n",
       {{"main", kMain}}},
      {"a record as an array", R"({"main":[1280,820,312,140,300,120,false,true,true,false]})",
       {{"main", kMain}}},
      {"members in another order and other members skipped",
       R"({"main":{"fullscreen":false,"note":{"a":[1,{"b":null}]},"decorated":true,"visible":true,)"
       R"("maximized":false,"prev_y":120,"prev_x":300,"y":140,"x":312,"height":820,"width":1280,)"
       R"("list":[[]],"extra":"x","extra":1}})",
       {{"main", kMain}}},
      {"the limits of each range",
       R"({"w1":[4294967295,1,-2147483648,2147483647,-1,-0,true,false,false,true]})",
       {{"w1", popup}}},
      {"other labels kept beside main",
       R"({"w1":[4294967295,1,-2147483648,2147483647,-1,0,true,false,false,true],)" +
           main_record_with("", "").substr(1),
       {{"main", kMain}, {"w1", popup}}},
      {"a label given twice keeps its last record",
       R"({"main":[1,1,1,1,1,1,true,true,true,true],)" + main_record_with("", "").substr(1),
       {{"main", kMain}}},
      {"the default record", R"({"main":[0,0,0,0,0,0,false,true,true,false]})",
       {{"main", kDefaultRecord}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto table = parse_window_state_text(c.text);
    ASSERT_TRUE(table.has_value()) << table.error();
    EXPECT_EQ(*table, c.expected);
  }
}

TEST(WindowStateFile, RefusedTexts) {
  struct Case {
    const char* name;
    std::string text;
  };
  const std::vector<Case> cases{
      {"empty", ""},
      {"not JSON", "window"},
      {"cut short", std::string(kMainFile.substr(0, kMainFile.size() - 1))},
      {"a byte-order mark", "\xEF\xBB\xBF{}"},
      {"an array at the top", "[]"},
      {"a number at the top", "1"},
      {"text after the object", "{} {}"},
      {"a trailing comma", R"({"main":[1280,820,312,140,300,120,false,true,true,false],})"},
      {"a comment", "{} // note"},
      {"a label that is not UTF-8", "{\"\xC3\":[1280,820,312,140,300,120,false,true,true,false]}"},
      {"a record that is null", R"({"main":null})"},
      {"a record that is a number", R"({"main":1280})"},
      {"a record that is text", R"({"main":"1280"})"},
      {"nine values", R"({"main":[1280,820,312,140,300,120,false,true,true]})"},
      {"eleven values", R"({"main":[1280,820,312,140,300,120,false,true,true,false,false]})"},
      {"a container among the values", R"({"main":[1280,820,312,140,300,120,false,true,true,[]]})"},
      {"a missing key", main_record_with("prev_y", "")},
      {"a repeated key", R"({"main":{"width":1,)" + main_record_with("", "").substr(9)},
      {"a repeated key with the same value",
       R"({"main":{"width":1280,)" + main_record_with("", "").substr(9)},
      {"a negative width", main_record_with("width", "-1")},
      {"a width past 32 bits", main_record_with("width", "4294967296")},
      {"a height as a fraction", main_record_with("height", "820.5")},
      {"a whole number written as a fraction", main_record_with("height", "820.0")},
      {"an exponent", main_record_with("width", "1e3")},
      {"x past the signed range", main_record_with("x", "2147483648")},
      {"y below the signed range", main_record_with("y", "-2147483649")},
      {"prev_x as text", main_record_with("prev_x", "\"300\"")},
      {"prev_y null", main_record_with("prev_y", "null")},
      {"maximized as a number", main_record_with("maximized", "0")},
      {"visible as text", main_record_with("visible", "\"true\"")},
      {"a known member holding an object", main_record_with("decorated", "{}")},
      {"a broken record replaced by a later one",
       R"({"main":[1,1],)" + main_record_with("", "").substr(1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto table = parse_window_state_text(c.text);
    EXPECT_FALSE(table.has_value()) << "read as " << format_window_state_text(*table);
  }
}

TEST(WindowStateFile, WrittenTablesReadBackEqual) {
  const std::vector<WindowTable> tables{
      {},
      {{"main", kDefaultRecord}},
      {{"main", kMain}, {"w12", WindowRecord{.width = 1, .height = 2, .x = -3, .y = -4,
                                             .prev_x = 5, .prev_y = 6, .maximized = true,
                                             .visible = false, .decorated = false,
                                             .fullscreen = true}}},
      {{"", kMain}, {"quote \" back\\slash\nline \x01 \xE2\x82\xAC", kMain}},
  };
  for (const WindowTable& table : tables) {
    const std::string text = format_window_state_text(table);
    SCOPED_TRACE(text);
    const auto read = parse_window_state_text(text);
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(*read, table);
  }
}

}  // namespace
}  // namespace platform::window_state
