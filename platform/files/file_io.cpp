#include "platform/files/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/posix/unique_fd.h"

namespace platform::files {
namespace {

using posix::UniqueFd;

constexpr std::size_t kReadChunkSize = 4096;
// The kernel's own bound on links followed while resolving one path (ELOOP past it).
constexpr int kMaxLinkHops = 40;
// mkostemp(3) replaces these six characters with a unique suffix.
constexpr std::string_view kTempSuffix = ".XXXXXX";

[[nodiscard]] std::string errno_text(std::string_view what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// Removes the temporary file unless the rename has taken it over.
class TempFileGuard {
 public:
  explicit TempFileGuard(std::string path) : path_(std::move(path)) {}
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;
  ~TempFileGuard() {
    if (!path_.empty()) {
      ::unlink(path_.c_str());
    }
  }
  [[nodiscard]] const std::string& path() const { return path_; }
  void release() { path_.clear(); }

 private:
  std::string path_;
};

[[nodiscard]] std::expected<void, std::string> write_all(int fd, std::string_view bytes,
                                                         const WriteSome& write) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return std::unexpected(errno_text("write"));
    }
    if (written == 0) {
      return std::unexpected("write made no progress");
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

// Makes the rename itself durable; a failure here leaves a complete file either way.
void sync_folder(const std::filesystem::path& folder) {
  const UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) {
    ::fsync(dir.get());
  }
}

[[nodiscard]] std::string too_large_text(std::size_t max_size) {
  return "larger than " + std::to_string(max_size) + " bytes";
}

// The file that `path` finally names, following symbolic links (a relative one from the folder
// that holds it), so that a replacement lands on the link's target and the link itself stays.
[[nodiscard]] std::expected<std::filesystem::path, std::string> final_target(
    const std::filesystem::path& path) {
  std::filesystem::path current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, error))) {
      return current;
    }
    std::filesystem::path target = std::filesystem::read_symlink(current, error);
    if (error) {
      return std::unexpected("read link: " + error.message());
    }
    current = target.is_absolute() ? std::move(target) : current.parent_path() / target;
  }
  return std::unexpected("too many levels of symbolic links");
}

}  // namespace

WriteSome system_write() {
  return [](int fd, const char* data, std::size_t size) { return ::write(fd, data, size); };
}

std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path,
                                                        std::size_t max_size) {
  // O_NONBLOCK keeps a pipe in place of the file from blocking the open; it changes nothing for
  // a regular file, and anything else is refused below.
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) {
    return std::unexpected(errno_text("open"));
  }
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) {
    return std::unexpected(errno_text("stat"));
  }
  if (!S_ISREG(status.st_mode)) {
    return std::unexpected("not a regular file");
  }
  if (std::cmp_greater(status.st_size, max_size)) {
    return std::unexpected(too_large_text(max_size));
  }
  std::string content;
  content.reserve(static_cast<std::size_t>(status.st_size));
  std::array<char, kReadChunkSize> chunk{};
  for (;;) {
    const ssize_t got = ::read(fd.get(), chunk.data(), chunk.size());
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return std::unexpected(errno_text("read"));
    }
    if (got == 0) {
      return content;
    }
    content.append(chunk.data(), static_cast<std::size_t>(got));
    // The file may grow while it is read.
    if (content.size() > max_size) {
      return std::unexpected(too_large_text(max_size));
    }
  }
}

std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                              std::string_view bytes, const WriteSome& write) {
  const auto target = final_target(path);
  if (!target) {
    return std::unexpected(target.error());
  }
  std::string name_template = target->string();
  name_template += kTempSuffix;
  std::vector<char> buffer(name_template.begin(), name_template.end());
  buffer.push_back('\0');
  UniqueFd fd(::mkostemp(buffer.data(), O_CLOEXEC));
  if (!fd) {
    return std::unexpected(errno_text("create temporary file"));
  }
  TempFileGuard temp(std::string(buffer.data()));

  if (auto written = write_all(fd.get(), bytes, write); !written) {
    return written;
  }
  if (::fsync(fd.get()) != 0) {
    return std::unexpected(errno_text("fsync"));
  }
  if (!fd.close()) {
    return std::unexpected(errno_text("close"));
  }
  if (::rename(temp.path().c_str(), target->c_str()) != 0) {
    return std::unexpected(errno_text("rename"));
  }
  temp.release();
  sync_folder(target->parent_path());
  return {};
}

}  // namespace platform::files
