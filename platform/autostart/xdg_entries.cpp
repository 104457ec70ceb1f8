/*
 * Keeps the login-start entry as a file in an XDG autostart folder and builds the scope operations
 * over the machine and user folders. A write goes to a temporary file in the same folder, which is
 * synced and then renamed over the entry. A removal ignores a missing file, and a read rejects
 * anything that is not a small regular UTF-8 file. is_refusal sorts each errno, which decides
 * whether enable and disable go on to the user's folder.
 */
#include "platform/autostart/xdg_entries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/url/utf8.h"

namespace platform::autostart {

namespace {

constexpr std::string_view kAutostartFolder = "autostart";
constexpr mode_t kEntryMode = 0644;  // other users' sessions read a machine-wide entry
// Far above any real entry; a larger file is not one of ours and is not read whole.
constexpr std::uintmax_t kMaxEntrySize = 64 * 1024;
// mkostemp requires the template to end in exactly six 'X' characters, which it replaces to make
// the name unique.
constexpr std::string_view kTempSuffix = ".XXXXXX";

// The refusal flag depends on the errno alone, so one error leads to the same fallback whichever
// step failed.
ScopeFailure failure(std::string_view what, const std::filesystem::path& path, int error_number) {
  return ScopeFailure{.text = std::string(what) + " " + path.string() + ": " +
                              std::strerror(error_number),
                      .refused = is_refusal(error_number)};
}

// Not a refusal: an unknown machine folder ends enable with this error instead of moving on to the
// user's.
ScopeFailure unknown_folder() {
  return ScopeFailure{.text = "the autostart folder is not known", .refused = false};
}

// Closes the descriptor and removes the new file unless it took the entry's place.
class NewFile {
 public:
  NewFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  // Runs on every early return of write_entry_file, so a failed write leaves neither an open
  // descriptor nor the temporary file.
  ~NewFile() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    if (!path_.empty()) {
      ::unlink(path_.c_str());
    }
  }
  [[nodiscard]] int fd() const { return fd_; }
  [[nodiscard]] const std::string& path() const { return path_; }
  // fd_ becomes -1 before closing, so the destructor never closes it a second time, even when
  // close fails.
  [[nodiscard]] bool close() { return ::close(std::exchange(fd_, -1)) == 0; }
  // Called only after the rename, when the path names the entry and must not be unlinked.
  void keep() { path_.clear(); }

 private:
  int fd_;
  std::string path_;
};

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    // An interrupted write is retried; a short write loops to send the rest.
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

AutostartFolders autostart_folders(const KnownFolders& folders) {
  const auto below = [](const std::filesystem::path& base) {
    // An unknown base stays empty instead of becoming the relative path "autostart", so the file
    // functions report it as unknown.
    return base.empty() ? base : base / kAutostartFolder;
  };
  return AutostartFolders{.machine = below(folders.machine_config),
                          .user = below(folders.config_home)};
}

bool is_refusal(int error_number) {
  switch (error_number) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOTDIR:
    case ELOOP:
      return true;
    default:
      return false;
  }
}

ScopeResult write_entry_file(const std::filesystem::path& folder, std::string_view file_name,
                             std::string_view text) {
  if (folder.empty()) {
    return std::unexpected(unknown_folder());
  }
  std::error_code error;
  // Creates missing parents too; an existing folder is not an error.
  std::filesystem::create_directories(folder, error);
  if (error) {
    return std::unexpected(failure("cannot create", folder, error.value()));
  }
  const std::filesystem::path target = folder / file_name;
  // In the target folder, so the rename stays on one file system and replaces the entry in one
  // step. For app.desktop the template is .app.desktop.XXXXXX, whose final name does not end in
  // ".desktop".
  std::string name_template = (folder / ("." + std::string(file_name))).string();
  name_template += kTempSuffix;
  // mkostemp rewrites the template in place, so it needs a writable, null-terminated buffer.
  std::vector<char> name(name_template.begin(), name_template.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    return std::unexpected(failure("cannot write in", folder, errno));
  }
  NewFile file(fd, name.data());
  // mkostemp creates the file readable by its owner only, so fchmod widens it. fsync comes before
  // the rename, so the entry's name never points at unsynced text.
  if (::fchmod(file.fd(), kEntryMode) != 0 || !write_all(file.fd(), text) ||
      ::fsync(file.fd()) != 0 || !file.close()) {
    return std::unexpected(failure("cannot write", file.path(), errno));
  }
  if (::rename(file.path().c_str(), target.c_str()) != 0) {
    return std::unexpected(failure("cannot write", target, errno));
  }
  file.keep();
  return {};
}

ScopeResult remove_entry_file(const std::filesystem::path& folder, std::string_view file_name) {
  if (folder.empty()) {
    return std::unexpected(unknown_folder());
  }
  const std::filesystem::path path = folder / file_name;
  // ENOENT (no file) and ENOTDIR (a file where a folder should be) both leave no entry, so they
  // count as removed.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR) {
    return std::unexpected(failure("cannot remove", path, errno));
  }
  return {};
}

Result<std::optional<std::string>> read_entry_file(const std::filesystem::path& folder,
                                                   std::string_view file_name) {
  if (folder.empty()) {
    return std::unexpected(unknown_folder().text);
  }
  const std::filesystem::path path = folder / file_name;
  std::error_code error;
  // Follows symbolic links and reports errors through `error` instead of throwing.
  const auto status = std::filesystem::status(path, error);
  // A path that cannot lead to a file (a file or a symbolic link loop on the way) holds no entry:
  // the session that starts the entries finds none there either.
  if (status.type() == std::filesystem::file_type::not_found ||
      error == std::errc::too_many_symbolic_link_levels) {
    return std::nullopt;
  }
  if (error) {
    return std::unexpected(failure("cannot read", path, error.value()).text);
  }
  // A folder or other special file under the entry's name is an error, not an absent entry.
  if (status.type() != std::filesystem::file_type::regular) {
    return std::unexpected(path.string() + " is not a file");
  }
  // On error file_size returns the largest value, so either test rejects the file.
  if (std::filesystem::file_size(path, error) > kMaxEntrySize || error) {
    return std::unexpected(path.string() + " is not a desktop entry");
  }
  // Cleared so a stale errno from an earlier call is not reported as the reason the open failed.
  errno = 0;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return std::unexpected(failure("cannot read", path, errno).text);
  }
  std::string text(std::istreambuf_iterator<char>(file), {});
  // Reaching end of file sets only failbit, so only badbit or invalid UTF-8 rejects the text.
  if (file.bad() || !url::detail::is_valid_utf8(text)) {
    return std::unexpected(path.string() + " is not a desktop entry");
  }
  return text;
}

ScopeOperations xdg_scopes(const LoginStartEntry& entry, const AutostartFolders& folders) {
  // The folders are captured by value, so the returned operations keep working after the
  // AutostartFolders they came from is gone.
  const auto folder = [folders](Scope scope) {
    return scope == Scope::machine ? folders.machine : folders.user;
  };
  const std::string file_name = entry_file_name(entry.entry_name);
  return ScopeOperations{
      .write_entry = [folder, file_name, text = desktop_entry_text(entry)](Scope scope) {
        return write_entry_file(folder(scope), file_name, text);
      },
      .remove_entry = [folder, file_name](Scope scope) {
        return remove_entry_file(folder(scope), file_name);
      },
      .has_entry = [folder, file_name](Scope scope) -> Result<bool> {
        auto text = read_entry_file(folder(scope), file_name);
        if (!text) {
          return std::unexpected(text.error());
        }
        return text->has_value();
      },
      .approves = [folder, file_name](Scope scope) -> Result<bool> {
        auto text = read_entry_file(folder(scope), file_name);
        if (!text) {
          return std::unexpected(text.error());
        }
        // A missing file approves, so a scope without an entry never withholds approval.
        return !text->has_value() || !is_disabled_entry(**text);
      },
  };
}

}  // namespace platform::autostart
