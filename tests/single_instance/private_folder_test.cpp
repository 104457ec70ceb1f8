// The folder that holds the guard's lock and socket: only one of the user's own, closed to
// everyone else, is taken; the next candidate stands in for one that cannot serve.
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/single_instance/private_folder.h"
#include "tests/single_instance/temp_dir.h"

namespace {

using namespace platform::single_instance;
using single_instance_test::TempDir;

// A uid other than root's, given to entries that must belong to another user.
constexpr uid_t kOtherUser = 65534;

// A stat that carries only a type, a mode and an owner, so private_folder_fault can be judged
// without touching the disk.
struct stat entry(mode_t type_and_mode, uid_t uid) {
  struct stat found {};
  found.st_mode = type_and_mode;
  found.st_uid = uid;
  return found;
}

TEST(PrivateFolderFault, OnlyAFolderOfTheUserThatNoOneElseMayUseOrWriteToServes) {
  // Any uid works here, since each case sets its owner relative to it.
  const uid_t me = 1000;
  struct Case {
    const char* name;
    struct stat found;
    std::optional<std::string> runtime_fault;   // closed to everyone else
    std::optional<std::string> fallback_fault;  // no one else may write
  };
  // With OthersMay::Nothing, any group or other bit is a fault. Write bits are reported as "can
  // write" ahead of read or search bits, which are reported as "have access". With OthersMay::Read
  // only write bits count. The sticky bit alone is no fault, and the mode prints in four octal
  // digits, so 01777 shows as "1777".
  const Case cases[] = {
      {"private folder", entry(S_IFDIR | 0700, me), std::nullopt, std::nullopt},
      {"private folder with the sticky bit", entry(S_IFDIR | 01700, me), std::nullopt,
       std::nullopt},
      {"readable by all", entry(S_IFDIR | 0755, me), "others have access to it (mode 0755)",
       std::nullopt},
      {"searchable by others", entry(S_IFDIR | 0701, me), "others have access to it (mode 0701)",
       std::nullopt},
      {"shared with the group", entry(S_IFDIR | 0770, me), "others can write to it (mode 0770)",
       "others can write to it (mode 0770)"},
      {"world-writable like /tmp", entry(S_IFDIR | 01777, me),
       "others can write to it (mode 1777)", "others can write to it (mode 1777)"},
      {"another user's", entry(S_IFDIR | 0700, me + 1), "it belongs to another user",
       "it belongs to another user"},
      {"a regular file", entry(S_IFREG | 0700, me), "it is not a folder", "it is not a folder"},
      {"a socket", entry(S_IFSOCK | 0700, me), "it is not a folder", "it is not a folder"},
      {"a symbolic link", entry(S_IFLNK | 0777, me), "it is a symbolic link",
       "it is a symbolic link"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(private_folder_fault(c.found, me, OthersMay::Nothing), c.runtime_fault) << c.name;
    EXPECT_EQ(private_folder_fault(c.found, me, OthersMay::Read), c.fallback_fault) << c.name;
  }
}

TEST(OpenPrivateFolder, JudgesTheFolderItselfAndMakesAMissingOnePrivate) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;  // nothing: left missing
    const char* fault;  // nullptr: opened
  };
  const auto folder_with_mode = [](mode_t mode) {
    return [mode](const std::filesystem::path& path) {
      std::filesystem::create_directory(path);
      ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    };
  };
  const Case cases[] = {
      {"missing", {}, nullptr},
      {"private", folder_with_mode(0700), nullptr},
      {"readable by all", folder_with_mode(0755), "others have access to it (mode 0755)"},
      {"world-writable", folder_with_mode(01777), "others can write to it (mode 1777)"},
      {"a regular file",
       [](const auto& path) { std::ofstream(path) << "x"; }, "it is not a folder"},
      {"a symbolic link to a private folder",
       [](const auto& path) {
         // The real folder is private, so being a link is the link's only fault.
         std::filesystem::create_directory(path.string() + "-real");
         ::chmod((path.string() + "-real").c_str(), 0700);
         std::filesystem::create_symlink(path.string() + "-real", path);
       },
       "it is a symbolic link"},
      {"a dangling symbolic link",
       [](const auto& path) { std::filesystem::create_symlink(path.string() + "-gone", path); },
       "it is a symbolic link"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const auto path = dir.path() / "runtime";
    if (c.make) {
      c.make(path);
    }
    const auto opened = open_private_folder(path, OthersMay::Nothing);
    if (c.fault == nullptr) {
      ASSERT_TRUE(opened.has_value()) << c.name << ": " << opened.error();
      struct stat found {};
      ASSERT_EQ(::fstat(opened->get(), &found), 0);
      // The mask keeps setuid, setgid and sticky too, so a folder made here must be exactly 0700
      // whatever the umask.
      EXPECT_EQ(found.st_mode & 07777, 0700U) << c.name;
    } else {
      ASSERT_FALSE(opened.has_value()) << c.name;
      EXPECT_EQ(opened.error(), c.fault) << c.name;
      // A dangling link is never followed, so nothing is created at its target.
      EXPECT_FALSE(std::filesystem::exists(path.string() + "-gone")) << c.name;
    }
  }
}

TEST(OpenPrivateFolder, AFolderOfAnotherUserIsRefused) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to give a folder to another user";
  }
  TempDir dir;
  const auto path = dir.path() / "runtime";
  std::filesystem::create_directory(path);
  ASSERT_EQ(::chmod(path.c_str(), 0700), 0);
  // The folder stays 0700, so its owner is its only fault.
  ASSERT_EQ(::chown(path.c_str(), kOtherUser, kOtherUser), 0);
  const auto opened = open_private_folder(path, OthersMay::Nothing);
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error(), "it belongs to another user");
}

TEST(OpenPrivateFolder, AFolderThatCannotBeMadeSaysWhy) {
  TempDir dir;
  std::ofstream(dir.path() / "file") << "x";
  const auto opened = open_private_folder(dir.path() / "file" / "runtime", OthersMay::Nothing);
  ASSERT_FALSE(opened.has_value());
  // Only the start of the reason is fixed; the rest names the failure.
  EXPECT_TRUE(opened.error().starts_with("it cannot be ")) << opened.error();
}

TEST(ChooseLockFolder, TheFirstFolderThatServesIsTakenAndEachSkippedOneSaysWhy) {
  TempDir dir;
  const auto good = dir.path() / "good";
  const auto open_to_all = dir.path() / "open";
  std::filesystem::create_directory(open_to_all);
  ASSERT_EQ(::chmod(open_to_all.c_str(), 0777), 0);
  const auto readable = dir.path() / "readable";
  std::filesystem::create_directory(readable);
  ASSERT_EQ(::chmod(readable.c_str(), 0755), 0);
  const auto file = dir.path() / "file";
  std::ofstream(file) << "x";
  // choose_lock_folder gets the socket's name so it can judge whether the socket path inside each
  // folder fits.
  const std::string socket_name = "com.example.guard-sic";
  // A folder whose socket path is just one byte too long for sun_path.
  const std::size_t room = sizeof(sockaddr_un{}.sun_path) - 1;
  // deep is room minus socket_name.size() characters long, so deep, a slash and socket_name make
  // room + 1 characters. That fills the whole of sun_path with no byte left for the NUL. With a
  // 108-byte sun_path, room is 107 and that path is 108.
  const auto deep =
      dir.path() / std::string(room - dir.path().string().size() - 1 - socket_name.size(), 'd');
  std::filesystem::create_directory(deep);
  ASSERT_EQ(::chmod(deep.c_str(), 0700), 0);
  const auto runtime = [](const std::filesystem::path& path) {
    // Runtime candidates allow others nothing, while fallback candidates allow others to read, so
    // the readable folder fails as a runtime folder but serves as a fallback.
    return FolderCandidate{path, OthersMay::Nothing};
  };
  const auto fallback = [](const std::filesystem::path& path) {
    return FolderCandidate{path, OthersMay::Read};
  };

  struct Case {
    const char* name;
    std::vector<FolderCandidate> candidates;
    std::optional<std::filesystem::path> chosen;
    std::vector<std::string> skipped;  // "path: reason"
  };
  // Candidates are tried in order. Each one that fails adds a "path: reason" entry, and an empty
  // path is passed over without one.
  const Case cases[] = {
      {"the runtime folder serves", {runtime(good), fallback(open_to_all)}, good, {}},
      {"a file gives way to the fallback",
       {runtime(file), fallback(good)},
       good,
       {file.string() + ": it is not a folder"}},
      {"a runtime folder open to others gives way",
       {runtime(open_to_all), fallback(good)},
       good,
       {open_to_all.string() + ": others can write to it (mode 0777)"}},
      {"a runtime folder others may read gives way to a fallback others may read",
       {runtime(readable), fallback(readable)},
       readable,
       {readable.string() + ": others have access to it (mode 0755)"}},
      {"a socket path too long gives way",
       {runtime(deep), fallback(good)},
       good,
       {deep.string() + ": the socket path in it is too long for a socket address"}},
      {"neither serves",
       {runtime(file), fallback(open_to_all)},
       std::nullopt,
       {file.string() + ": it is not a folder",
        open_to_all.string() + ": others can write to it (mode 0777)"}},
      {"an unknown folder is passed over", {runtime({}), fallback(good)}, good, {}},
  };
  for (const Case& c : cases) {
    const LockFolderChoice choice = choose_lock_folder(c.candidates, socket_name);
    ASSERT_EQ(choice.chosen.has_value(), c.chosen.has_value()) << c.name;
    if (c.chosen) {
      EXPECT_EQ(choice.chosen->path, *c.chosen) << c.name;
      // A chosen folder comes with an open descriptor.
      EXPECT_TRUE(choice.chosen->fd) << c.name;
    }
    std::vector<std::string> skipped;
    for (const SkippedFolder& folder : choice.skipped) {
      skipped.push_back(folder.path.string() + ": " + folder.reason);
    }
    EXPECT_EQ(skipped, c.skipped) << c.name;
  }
  // The longest socket path that fits is taken.
  const auto fits = deep.string().substr(0, deep.string().size() - 1);
  // One character shorter, the socket path is exactly room characters plus its NUL, which fits.
  std::filesystem::create_directory(fits);
  ASSERT_EQ(::chmod(fits.c_str(), 0700), 0);
  const std::vector<FolderCandidate> just_fits{runtime(fits)};
  EXPECT_TRUE(choose_lock_folder(just_fits, socket_name).chosen.has_value());
}

}  // namespace
