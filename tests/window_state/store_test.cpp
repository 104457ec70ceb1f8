// The window-state store on the in-memory runtime: restore at creation with the monitors the
// desktop reports, following moves, size changes and close requests, and the file at exit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/app/app.h"
#include "platform/testing/test_runtime.h"
#include "platform/window_state/window_state.h"
#include "platform/window_state/window_state_file.h"

namespace platform::window_state {
namespace {

namespace fs = std::filesystem;
using testing::TestControl;
using testing::TestWindow;

constexpr const char* kIdentifier = "com.example.windowstate";
constexpr const char* kFileName = ".window-state.json";

// Where a window opens when nothing is restored, and its size.
constexpr PhysicalPosition kCreatedAt{10, 20};
constexpr PhysicalSize kCreatedSize{800, 600};

constexpr WindowRecord kSavedMain{.width = 1280, .height = 820, .x = 312, .y = 140, .prev_x = 300,
                                  .prev_y = 120, .maximized = false, .visible = true,
                                  .decorated = true, .fullscreen = false};

// The record the store makes for a window opened as `open` opens it.
constexpr WindowRecord kMadeFromCreated{.width = kCreatedSize.width, .height = kCreatedSize.height,
                                       .x = kCreatedAt.x, .y = kCreatedAt.y};

Settings program_settings() {
  return Settings{.filename = kFileName,
                  .states = kAllStates,
                  .filter = [](std::string_view label) { return label == "main"; },
                  .denylist = {},
                  .skip_initial_state = {}};
}

// The store on a shell whose folders are the control's own.
class WindowStateStore : public ::testing::Test {
 protected:
  [[nodiscard]] fs::path file() const {
    return control_->folders.config_home / kIdentifier / kFileName;
  }

  void write_file(const std::string& text) const {
    fs::create_directories(file().parent_path());
    std::ofstream(file(), std::ios::binary) << text;
  }
  void write_table(const WindowTable& table) const { write_file(format_window_state_text(table)); }

  [[nodiscard]] std::optional<std::string> file_text() const {
    std::ifstream in(file(), std::ios::binary);
    if (!in) {
      return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The table the file holds; empty when there is no file or it cannot be read.
  [[nodiscard]] WindowTable saved_table() const {
    return parse_window_state_text(file_text().value_or("")).value_or(WindowTable{});
  }

  // Builds the shell with the store registered; the store reads its file now.
  void build(Settings settings = program_settings(), WindowEventHandler handler = {}) {
    AppBuilder builder;
    builder.add_facility(make_facility(std::move(settings)));
    if (handler) {
      builder.add_window_event_handler(std::move(handler));
    }
    Context context;
    context.identifier = kIdentifier;
    auto built = std::move(builder).build(std::move(context),
                                          std::make_unique<testing::TestRuntime>(control_));
    ASSERT_TRUE(built.has_value()) << built.error();
    app_.emplace(std::move(*built));
  }

  void open(const std::string& label, bool visible = true) {
    WindowBuilder builder(label, ExternalUrl{"about:blank"});
    builder.position(kCreatedAt.x, kCreatedAt.y)
        .inner_size(kCreatedSize.width, kCreatedSize.height)
        .visible(visible);
    ASSERT_TRUE(app_->handle().build_window(builder).has_value());
  }

  // The user drags or resizes the window; the desktop reports it.
  void user_moves(const std::string& label, PhysicalPosition to) {
    window(label).position = to;
    control_->window_event(label, Moved{to.x, to.y});
  }
  void user_resizes(const std::string& label, PhysicalSize to) {
    window(label).size = to;
    control_->window_event(label, Resized{to.width, to.height});
  }

  // Runs the loop to its end: the exit event saves.
  void exit() { app_->run(); }

  [[nodiscard]] TestWindow& window(const std::string& label) const {
    return control_->windows.at(label);
  }
  [[nodiscard]] TestControl& control() const { return *control_; }
  [[nodiscard]] AppHandle handle() const { return app_->handle(); }

 private:
  std::shared_ptr<TestControl> control_ = std::make_shared<TestControl>();
  std::optional<App> app_;
};

TEST_F(WindowStateStore, FirstStartMakesARecordFromTheWindowShowsItAndSavesItAtExit) {
  build();
  open("main", /*visible=*/false);
  EXPECT_TRUE(window("main").visible);
  EXPECT_TRUE(window("main").focused);
  EXPECT_FALSE(file_text().has_value()) << "written before the exit event";

  exit();
  EXPECT_EQ(saved_table(), (WindowTable{{"main", kMadeFromCreated}}));
}

TEST_F(WindowStateStore, RestorePlacesTheWindowOnlyWhereACornerLiesOnAMonitor) {
  const MonitorArea primary{{0, 0}, {1920, 1080}};
  const MonitorArea right{{1920, 0}, {1280, 1024}};
  struct Case {
    const char* name;
    std::vector<MonitorArea> monitors;
    WindowRecord record;
    PhysicalPosition expected;
  };
  auto at = [](std::int32_t x, std::int32_t y) {
    WindowRecord record = kSavedMain;
    record.x = x;
    record.y = y;
    return record;
  };
  WindowRecord maximized = at(0, 0);
  maximized.maximized = true;
  WindowRecord maximized_off_screen = at(5000, 0);
  maximized_off_screen.maximized = true;
  WindowRecord frameless_fullscreen = kSavedMain;
  frameless_fullscreen.decorated = false;
  frameless_fullscreen.fullscreen = true;
  const std::vector<Case> cases{
      {"every corner on the monitor", {primary}, kSavedMain, {312, 140}},
      {"only the bottom-right corner on it", {primary}, at(-1000, -500), {-1000, -500}},
      {"a corner on the second monitor", {primary, right}, at(2500, 900), {2500, 900}},
      {"the left and top edges belong to the monitor", {primary}, at(-1280, -820), {-1280, -820}},
      {"the right and bottom edges do not", {primary}, at(1920, 1080), kCreatedAt},
      {"on a monitor since removed", {primary}, at(2500, 900), kCreatedAt},
      {"no monitor at all", {}, kSavedMain, kCreatedAt},
      {"maximized: where it stood before", {primary}, maximized, {300, 120}},
      {"maximized off every monitor", {primary}, maximized_off_screen, kCreatedAt},
      {"decorations and full screen as saved", {primary}, frameless_fullscreen, {312, 140}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    control().windows.clear();
    control().monitors = c.monitors;
    write_table({{"main", c.record}});
    build();
    open("main");
    const TestWindow& main = window("main");
    EXPECT_EQ(main.position, c.expected);
    // Size, maximized, decorations and full screen come back wherever the window stands.
    EXPECT_EQ(main.size, (PhysicalSize{c.record.width, c.record.height}));
    EXPECT_EQ(main.maximized, c.record.maximized);
    EXPECT_EQ(main.decorated, c.record.decorated);
    EXPECT_EQ(main.fullscreen, c.record.fullscreen);
    EXPECT_TRUE(main.focused);
  }
}

TEST_F(WindowStateStore, ASavedHiddenWindowIsNotHidden) {
  for (const bool created_visible : {true, false}) {
    SCOPED_TRACE(created_visible ? "created visible" : "created hidden");
    control().windows.clear();
    WindowRecord hidden = kSavedMain;
    hidden.visible = false;
    write_table({{"main", hidden}});
    build();
    open("main", created_visible);
    EXPECT_EQ(window("main").visible, created_visible);
    EXPECT_FALSE(window("main").focused);
    EXPECT_EQ(window("main").position, (PhysicalPosition{312, 140}));
  }
}

TEST_F(WindowStateStore, AFileThatCannotBeUsedRestoresNothingAndIsReplacedAtExit) {
  const std::string valid = format_window_state_text({{"main", kSavedMain}});
  const std::vector<std::pair<const char*, std::string>> files{
      {"not JSON", "{\"main\":"},
      {"a record lacking a key", R"({"main":{"width":1280,"height":820}})"},
      {"the default record", format_window_state_text({{"main", kDefaultRecord}})},
      {"over one mebibyte", valid + std::string(kMaxWindowStateFileSize, ' ')},
  };
  for (const auto& [name, text] : files) {
    SCOPED_TRACE(name);
    control().windows.clear();
    write_file(text);
    build();
    open("main");
    EXPECT_EQ(window("main").position, kCreatedAt);
    EXPECT_EQ(window("main").size, kCreatedSize);
    exit();
    EXPECT_EQ(file_text(), format_window_state_text({{"main", kMadeFromCreated}}));
  }
}

// The restore's own moves and size changes come back as events while it runs; they leave the
// record alone, so prev_x and prev_y survive.
TEST_F(WindowStateStore, AnArrayRecordRestoresAndIsWrittenBackAsAnObject) {
  write_file(R"({"main":[1280,820,312,140,300,120,false,true,true,false]})");
  build();
  open("main");
  EXPECT_EQ(window("main").position, (PhysicalPosition{312, 140}));
  EXPECT_EQ(window("main").size, (PhysicalSize{1280, 820}));
  exit();
  EXPECT_EQ(file_text(), format_window_state_text({{"main", kSavedMain}}));
}

TEST_F(WindowStateStore, MovesAndSizeChangesAreFollowedUnlessMaximizedOrMinimized) {
  write_table({{"main", kSavedMain}});
  build();
  open("main");
  user_moves("main", {400, 200});
  user_resizes("main", {1000, 700});
  // Maximizing moves the window: recorded, with the place it came from.
  window("main").maximized = true;
  user_moves("main", {0, 0});
  user_resizes("main", {1920, 1080});
  exit();
  EXPECT_EQ(saved_table().at("main"),
            (WindowRecord{.width = 1000, .height = 700, .x = 0, .y = 0, .prev_x = 400,
                          .prev_y = 200, .maximized = true}));
}

// The desktop reports where a restored window was put once the restore is over; the place a
// window came from must outlive that report, over any number of starts.
TEST_F(WindowStateStore, TheReportOfTheRestoredPlaceIsNotAMove) {
  constexpr WindowRecord kSavedMaximized{.width = 900, .height = 600, .x = 0, .y = 0,
                                         .prev_x = 200, .prev_y = 150, .maximized = true};
  for (const WindowRecord& saved : {kSavedMain, kSavedMaximized}) {
    write_table({{"main", saved}});
    build();
    open("main");
    user_moves("main", {saved.x, saved.y});
    exit();
    EXPECT_EQ(saved_table().at("main"), saved);
  }
}

TEST_F(WindowStateStore, AMinimizedWindowsMovesAndSizesAreNotItsOwn) {
  write_table({{"main", kSavedMain}});
  build();
  open("main");
  window("main").minimized = true;
  user_moves("main", {-32000, -32000});
  user_resizes("main", {160, 28});
  exit();
  EXPECT_EQ(saved_table().at("main"), kSavedMain);
}

TEST_F(WindowStateStore, RecordsOfOtherLabelsAreKeptAndRefreshedOnlyFromAnOpenWindow) {
  const WindowRecord popup{.width = 640, .height = 480, .x = 50, .y = 60, .prev_x = 1, .prev_y = 2};
  write_table({{"main", kSavedMain}, {"w1", popup}, {"w7", popup}});
  build();
  open("main");
  open("w1");
  open("w2");
  // Popups take no part: nothing restored at creation, no moves followed.
  EXPECT_EQ(window("w1").position, kCreatedAt);
  user_moves("w1", {70, 80});
  exit();
  WindowRecord w1_at_exit = popup;
  w1_at_exit.width = kCreatedSize.width;
  w1_at_exit.height = kCreatedSize.height;
  w1_at_exit.x = 70;
  w1_at_exit.y = 80;
  EXPECT_EQ(saved_table(),
            (WindowTable{{"main", kSavedMain}, {"w1", w1_at_exit}, {"w7", popup}}));
}

TEST_F(WindowStateStore, ACloseRequestRefreshesTheRecordThatExitThenWritesAsItStood) {
  write_table({{"main", kSavedMain}});
  build();
  open("main");
  control().steps.emplace_back([](TestControl& test) {
    // Moved without telling anyone: only the refresh at the close request can see it.
    test.windows.at("main").position = {500, 400};
    test.close_window("main");
  });
  exit();
  EXPECT_FALSE(control().windows.contains("main"));
  WindowRecord expected = kSavedMain;
  expected.x = 500;
  expected.y = 400;
  EXPECT_EQ(saved_table(), (WindowTable{{"main", expected}}));
}

TEST_F(WindowStateStore, AWindowHiddenInsteadOfClosedIsSavedInvisible) {
  write_table({{"main", kSavedMain}});
  build(program_settings(), [](Window window, WindowEvent& event) {
    if (auto* close = std::get_if<CloseRequested>(&event)) {
      close->prevent_close();
      (void)window.hide();
    }
  });
  open("main");
  control().close_window("main");
  exit();
  EXPECT_FALSE(saved_table().at("main").visible);
}

TEST_F(WindowStateStore, AFailingOperationEndsTheRestoreWhereItStands) {
  WindowRecord saved = kSavedMain;
  saved.maximized = true;
  saved.decorated = false;
  write_table({{"main", saved}});
  control().failing_operation = "set_inner_size";
  build();
  open("main");
  const TestWindow& main = window("main");
  EXPECT_FALSE(main.decorated);
  EXPECT_EQ(main.position, (PhysicalPosition{300, 120}));
  EXPECT_EQ(main.size, kCreatedSize);
  EXPECT_FALSE(main.maximized);
  EXPECT_FALSE(main.focused);
}

TEST_F(WindowStateStore, AWindowWhoseRecordCouldNotBeMadeGetsTheDefaultRecord) {
  control().failing_operation = "outer_position";
  build();
  open("main", /*visible=*/false);
  EXPECT_FALSE(window("main").visible);
  control().failing_operation.reset();
  window("main").position = {30, 40};
  exit();
  WindowRecord expected = kMadeFromCreated;
  expected.x = 30;
  expected.y = 40;
  expected.visible = false;
  EXPECT_EQ(saved_table(), (WindowTable{{"main", expected}}));
}

TEST_F(WindowStateStore, AFailingQueryAtExitWritesNothing) {
  write_table({{"main", kSavedMain}});
  const auto before = file_text();
  build();
  open("main");
  user_moves("main", {400, 200});
  control().failing_operation = "is_fullscreen";
  exit();
  EXPECT_EQ(file_text(), before);
}

// Neither is restored at creation. A denied window's moves are not followed either; at exit
// both are refreshed, as every open window whose label has a record.
TEST_F(WindowStateStore, DeniedLabelsAreNotFollowedAndSkippedOnesAreNotRestored) {
  struct Case {
    const char* name;
    std::vector<std::string> denylist;
    std::vector<std::string> skip_initial_state;
    PhysicalPosition expected_prev;
  };
  const std::vector<Case> cases{
      {"denied", {"main"}, {}, {kSavedMain.prev_x, kSavedMain.prev_y}},
      {"not restored at creation", {}, {"main"}, {kSavedMain.x, kSavedMain.y}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    control().windows.clear();
    write_table({{"main", kSavedMain}});
    Settings settings = program_settings();
    settings.denylist = c.denylist;
    settings.skip_initial_state = c.skip_initial_state;
    build(std::move(settings));
    open("main");
    EXPECT_EQ(window("main").position, kCreatedAt);
    EXPECT_EQ(window("main").size, kCreatedSize);
    user_moves("main", {400, 200});
    exit();
    EXPECT_EQ(saved_table().at("main"),
              (WindowRecord{.width = kCreatedSize.width, .height = kCreatedSize.height, .x = 400,
                            .y = 200, .prev_x = c.expected_prev.x, .prev_y = c.expected_prev.y}));
  }
}

}  // namespace
}  // namespace platform::window_state
