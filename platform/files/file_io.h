// Small whole-file reads and crash-safe whole-file replacement.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace platform::files {

// Writes up to `size` bytes to `fd` as write(2) does: the count written, or -1 with errno set.
using WriteSome = std::function<ssize_t(int fd, const char* data, std::size_t size)>;

[[nodiscard]] WriteSome system_write();

// The whole content of a regular file of at most `max_size` bytes, or why it could not be read.
// A larger file is refused before any of it is read.
[[nodiscard]] std::expected<std::string, std::string> read_whole_file(
    const std::filesystem::path& path, std::size_t max_size);

// Replaces `path` with exactly `bytes`: they go to a new file in the same folder (mode 0600,
// close-on-exec), which is flushed to disk and then renamed over `path`. When `path` is a symbolic
// link, the file it leads to is replaced and the link stays. On any failure the file keeps its
// previous content and the new file is removed.
[[nodiscard]] std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                                            std::string_view bytes,
                                                            const WriteSome& write = system_write());

}  // namespace platform::files
