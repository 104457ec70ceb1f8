// A fresh folder of one test under the system's temporary folder (TMPDIR, else /tmp), removed
// with everything in it when the owner goes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform::testing {

class TempFolder {
 public:
  // The folder is made with mkdtemp: its name is the prefix and six random characters, its
  // mode 0700. Throws std::filesystem::filesystem_error when it cannot be made; a test has
  // nowhere else to keep its files.
  explicit TempFolder(std::string_view prefix = "korvana-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  TempFolder(TempFolder&&) = delete;
  TempFolder& operator=(TempFolder&&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Makes a fresh folder the temporary folder (TMPDIR) while it lives; then restores TMPDIR and
// removes the folder. For a death test: its child is this program run again, inheriting TMPDIR,
// and ends at once without removing the folders it made.
class TempFolderScope {
 public:
  TempFolderScope();
  ~TempFolderScope();
  TempFolderScope(const TempFolderScope&) = delete;
  TempFolderScope& operator=(const TempFolderScope&) = delete;
  TempFolderScope(TempFolderScope&&) = delete;
  TempFolderScope& operator=(TempFolderScope&&) = delete;

 private:
  TempFolder folder_{"korvana-children"};
  std::optional<std::string> previous_;
};

}  // namespace platform::testing
