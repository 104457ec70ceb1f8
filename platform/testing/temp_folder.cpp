/*
 * Makes a private folder with mkdtemp and removes it with its contents on destruction, after first
 * giving the owner back full rights to every folder inside. TempFolderScope points TMPDIR at such
 * a folder while it lives, then restores the earlier value or unsets it.
 */
#include "platform/testing/temp_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>

namespace platform::testing {

TempFolder::TempFolder(std::string_view prefix) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  // mkdtemp replaces the six X's in place, so the pattern string itself becomes the folder's path.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::filesystem::filesystem_error("cannot make a temporary folder", pattern,
                                            std::error_code(errno, std::generic_category()));
  }
  path_ = std::move(pattern);
}

TempFolder::~TempFolder() {
  // Every step below reports into this error code and ignores it, so the destructor never throws;
  // a failure while walking may end the walk early, but remove_all still runs.
  std::error_code ignored;
  constexpr auto kOwnerAll = std::filesystem::perms::owner_all;
  constexpr auto kAdd = std::filesystem::perm_options::add;
  // A test may have taken the write or search right from a folder to make a write fail; without
  // the right back nothing in it could be removed.
  std::filesystem::permissions(path_, kOwnerAll, kAdd, ignored);
  for (auto entry = std::filesystem::recursive_directory_iterator(path_, ignored);
       !ignored && entry != std::filesystem::recursive_directory_iterator();
       entry.increment(ignored)) {
    // Symbolic links are not followed, so rights are only given back to folders inside the tree.
    if (entry->is_directory(ignored) && !entry->is_symlink(ignored)) {
      std::filesystem::permissions(entry->path(), kOwnerAll, kAdd, ignored);
    }
  }
  std::filesystem::remove_all(path_, ignored);
}

namespace {
constexpr const char* kTmpdir = "TMPDIR";
}  // namespace

TempFolderScope::TempFolderScope() {
  // An earlier TMPDIR value is kept; if there was none, the destructor unsets the variable
  // instead.
  if (const char* value = std::getenv(kTmpdir)) {
    previous_ = value;
  }
  ::setenv(kTmpdir, folder_.path().c_str(), 1);
}

// folder_ is destroyed only after this body runs, so TMPDIR is restored before the folder is
// removed.
TempFolderScope::~TempFolderScope() {
  if (previous_) {
    ::setenv(kTmpdir, previous_->c_str(), 1);
  } else {
    ::unsetenv(kTmpdir);
  }
}

}  // namespace platform::testing
