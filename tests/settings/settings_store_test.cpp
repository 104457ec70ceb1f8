/*
 * Tests settings_path, load_settings and save_settings against a real temporary folder, along with
 * replace_file from the file helpers. A fixture gives each test a fresh tree, the settings file
 * path inside it, and helpers to read, write and list that folder. Loading is expected to fall
 * back to Settings{} for a missing, torn, oversized or non-regular file without touching it.
 * Saving is expected to write exactly format_settings_text with owner-only permissions and to
 * follow links. A failed write or rename must leave the previous file whole, with nothing else
 * left beside it.
 */
#include "src/settings/settings_store.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files/file_io.h"
#include "platform/testing/temp_folder.h"
#include "src/settings/settings_format.h"

namespace korvana {
namespace {

namespace fs = std::filesystem;
using platform::files::read_whole_file;
using platform::files::replace_file;
using platform::files::WriteSome;

// Read and write for the owner only, mode 0600; the saved file must have exactly these
// permissions.
constexpr fs::perms kOwnerReadWrite = fs::perms::owner_read | fs::perms::owner_write;

// Two settings that differ in every field, so a load shows which of the two was written last.
const Settings kSaved{false, Workspace{"https://saved.example", "sso.example", std::nullopt}};
const Settings kNewer{true, Workspace{"https://newer.example", std::nullopt, "docs.example"}};

class SettingsStore : public testing::Test {
 protected:
  [[nodiscard]] fs::path file() const { return folder_ / "settings.json"; }

  [[nodiscard]] std::string file_bytes() const {
    // Reads up to twice the size limit, so a file over the limit still shows its bytes. A failed
    // read becomes a marker that no expected content matches.
    const auto bytes = read_whole_file(file(), 2 * kMaxSettingsFileSize);
    return bytes.value_or("<unreadable>");
  }

  // Writes raw bytes, creating the folder first, to set up files the store itself would not write.
  void write_file(const std::string& bytes) const {
    fs::create_directories(folder_);
    std::ofstream(file(), std::ios::binary) << bytes;
  }

  // Lists the folder by name; tests use it to check that no temporary file is left next to
  // settings.json.
  [[nodiscard]] std::vector<std::string> folder_entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  // Members initialise in declaration order, so root_ and folder_ are derived once temp_ exists.
  // folder_ is only a path here, so each test starts without a settings folder.
  platform::testing::TempFolder temp_{"korvana-settings"};
  const fs::path root_ = temp_.path();
  const fs::path folder_ = root_ / "config" / "com.korvana.workspace";
};

TEST(SettingsPath, NeedsAnAbsoluteFolder) {
  EXPECT_EQ(settings_path(std::nullopt), std::nullopt);
  EXPECT_EQ(settings_path(fs::path{}), std::nullopt);
  EXPECT_EQ(settings_path(fs::path{"relative/folder"}), std::nullopt);
  EXPECT_EQ(settings_path(fs::path{"/home/u/.config/com.korvana.workspace"}),
            fs::path{"/home/u/.config/com.korvana.workspace/settings.json"});
}

// Loading must not create the folder as a side effect.
TEST_F(SettingsStore, NoFileGivesTheDefaultsAndCreatesNothing) {
  EXPECT_EQ(load_settings(folder_), Settings{});
  EXPECT_FALSE(fs::exists(folder_));
}

// fs::exists("relative") looks in the working directory, which is where a relative folder would
// have been created.
TEST_F(SettingsStore, UnresolvedFolderGivesDefaultsAndWritesNothing) {
  EXPECT_FALSE(save_settings(std::nullopt, kSaved));
  EXPECT_FALSE(save_settings(fs::path{"relative"}, kSaved));
  EXPECT_FALSE(fs::exists("relative"));
  EXPECT_EQ(load_settings(std::nullopt), Settings{});
}

TEST_F(SettingsStore, SaveCreatesTheFolderAndLoadReadsItBack) {
  ASSERT_TRUE(save_settings(folder_, kSaved));
  EXPECT_EQ(file_bytes(), format_settings_text(kSaved));
  EXPECT_EQ(load_settings(folder_), kSaved);
}

// A second save with equal settings gives byte-identical output and leaves only settings.json in
// the folder.
TEST_F(SettingsStore, SavingTheSameSettingsTwiceGivesIdenticalBytes) {
  ASSERT_TRUE(save_settings(folder_, kSaved));
  const std::string first = file_bytes();
  ASSERT_TRUE(save_settings(folder_, kSaved));
  EXPECT_EQ(file_bytes(), first);
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"settings.json"});
}

TEST_F(SettingsStore, TheFileIsPrivateToItsOwner) {
  ASSERT_TRUE(save_settings(folder_, kSaved));
  EXPECT_EQ(fs::status(file()).permissions(), kOwnerReadWrite);
}

// A torn file loads as the defaults and keeps its exact bytes; loading neither rewrites nor
// removes it.
TEST_F(SettingsStore, UnreadableTextGivesDefaultsAndIsLeftUntouched) {
  const std::string torn = R"({"closeToTray":false,"workspace":{"origin":"https://a.exa)";
  write_file(torn);
  EXPECT_EQ(load_settings(folder_), Settings{});
  EXPECT_EQ(file_bytes(), torn);
}

TEST_F(SettingsStore, AFileOverOneMebibyteIsUnreadableAndLeftUntouched) {
  // Valid settings padded with trailing white space, which the reader accepts at any length.
  const std::string text = format_settings_text(kSaved);
  // Pads the text with spaces up to exactly kMaxSettingsFileSize bytes; for example, a 100-byte
  // text gets the limit minus 100 spaces. That file still loads, and one more space makes it
  // unreadable.
  const std::string at_limit = text + std::string(kMaxSettingsFileSize - text.size(), ' ');
  write_file(at_limit);
  EXPECT_EQ(load_settings(folder_), kSaved);

  const std::string over_limit = at_limit + ' ';
  write_file(over_limit);
  EXPECT_EQ(load_settings(folder_), Settings{});
  EXPECT_EQ(file_bytes(), over_limit);
}

TEST_F(SettingsStore, SomethingOtherThanAFileGivesDefaults) {
  fs::create_directories(folder_);
  // A named pipe, and then a directory, in place of the file both load as the defaults.
  ASSERT_EQ(::mkfifo(file().c_str(), S_IRUSR | S_IWUSR), 0);  // would block a plain read
  EXPECT_EQ(load_settings(folder_), Settings{});
  fs::remove(file());
  fs::create_directories(file());
  EXPECT_EQ(load_settings(folder_), Settings{});
}

TEST_F(SettingsStore, SavingThroughALinkReplacesTheLinkedFileAndKeepsTheLink) {
  struct Case {
    const char* name;
    fs::path link_target;  // as written into the link; relative ones start from `folder_`
    fs::path real_file;    // under `root_`
  };
  // Each case rebuilds the tree. In absolute, the link points straight at
  // root_/elsewhere/real.json. In relative, the target climbs two levels from folder_ to root_. In
  // link to a link, the target is a second link inside folder_. In target not yet created, the
  // link points at a file that does not exist yet.
  const Case cases[] = {
      {"absolute", "", "elsewhere/real.json"},
      {"relative", "../../elsewhere/real.json", "elsewhere/real.json"},
      {"link to a link", "second-link.json", "elsewhere/real.json"},
      {"target not yet created", "../../elsewhere/new.json", "elsewhere/new.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root_);
    fs::create_directories(folder_);
    fs::create_directories(root_ / "elsewhere");
    const fs::path real = root_ / c.real_file;
    // Only the cases whose target is real.json start with an existing file; new.json is left for
    // the save to create.
    if (c.real_file.filename() == "real.json") {
      std::ofstream(real, std::ios::binary) << format_settings_text(kSaved);
    }
    if (c.link_target == "second-link.json") {
      fs::create_symlink(real, folder_ / c.link_target);
    }
    // An empty link_target stands for the absolute case, so the link is given the absolute path
    // real.
    fs::create_symlink(c.link_target.empty() ? real : c.link_target, file());

    ASSERT_TRUE(save_settings(folder_, kNewer));
    EXPECT_TRUE(fs::is_symlink(file()));
    EXPECT_EQ(read_whole_file(real, kMaxSettingsFileSize), format_settings_text(kNewer));
    EXPECT_EQ(load_settings(folder_), kNewer);
    // Exactly one entry beside the target shows that no temporary file was left in that folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(real.parent_path()), fs::directory_iterator{}),
              1);
  }
}

TEST_F(SettingsStore, AFailedWriteLeavesThePreviousFileWhole) {
  ASSERT_TRUE(save_settings(folder_, kSaved));
  // The disk fills up after half of the new text has been written.
  const std::string text = format_settings_text(kNewer);
  std::size_t calls = 0;
  // The write function passed to replace_file: the first call writes at most half the text, and
  // every later call fails with ENOSPC, as a full disk would.
  const WriteSome half_then_full_disk = [&](int fd, const char* data, std::size_t size) -> ssize_t {
    if (calls++ == 0) {
      return ::write(fd, data, std::min(size, text.size() / 2));
    }
    errno = ENOSPC;
    return -1;
  };

  // replace_file must report the failure, leaving settings.json holding kSaved and no partial file
  // next to it.
  EXPECT_FALSE(replace_file(file(), text, half_then_full_disk));
  EXPECT_EQ(load_settings(folder_), kSaved);
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"settings.json"});
}

TEST_F(SettingsStore, ShortWritesAreCompleted) {
  const std::string text = format_settings_text(kNewer);
  // Writes at most one byte per call, so replace_file has to keep calling until every byte of the
  // text is out.
  const WriteSome one_byte_at_a_time = [](int fd, const char* data, std::size_t size) {
    return ::write(fd, data, std::min<std::size_t>(size, 1));
  };
  const fs::path path = root_ / "settings.json";
  ASSERT_TRUE(replace_file(path, text, one_byte_at_a_time));
  EXPECT_EQ(read_whole_file(path, kMaxSettingsFileSize), text);
}

TEST_F(SettingsStore, AFailedRenameRemovesTheNewFile) {
  // A non-empty directory at the target path makes the final rename fail. Afterwards only that
  // directory entry may remain in the folder.
  fs::create_directories(file() / "occupied");
  EXPECT_FALSE(replace_file(file(), format_settings_text(kNewer)));
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"settings.json"});
}

TEST_F(SettingsStore, AFolderThatCannotBeCreatedWritesNothing) {
  // A regular file where a parent folder should be makes folder creation fail. The error must
  // begin with kSaveFailedError, and the blocking file must survive unchanged.
  const fs::path blocker = root_ / "not-a-folder";
  std::ofstream(blocker) << "x";
  const fs::path folder = blocker / "com.korvana.workspace";
  const auto saved = save_settings(folder, kSaved);
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().starts_with(kSaveFailedError)) << saved.error();
  EXPECT_EQ(load_settings(folder), Settings{});
  EXPECT_TRUE(fs::is_regular_file(blocker));
}

}  // namespace
}  // namespace korvana
