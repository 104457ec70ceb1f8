/*
 * Resolves the roaming and local application-data folders through SHGetKnownFolderPath, then
 * appends the identifier, converted to wide text, as one path component.
 */
#include "platform/windows/paths/known_folders.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <memory>

#include "platform/windows/win32/text.h"

namespace platform::windows::paths {

namespace {

// Frees the shell-allocated path buffer with CoTaskMemFree when the unique_ptr goes out of scope.
struct CoTaskMemFreeDelete {
  void operator()(wchar_t* memory) const noexcept { CoTaskMemFree(memory); }
};

Result<std::filesystem::path> known_folder_joined(REFKNOWNFOLDERID folder,
                                                  std::string_view identifier) {
  wchar_t* raw = nullptr;
  const HRESULT result = SHGetKnownFolderPath(folder, KF_FLAG_DEFAULT, nullptr, &raw);
  // The buffer is the caller's to free on failure too.
  const std::unique_ptr<wchar_t, CoTaskMemFreeDelete> path(raw);
  if (FAILED(result)) {
    return std::unexpected(error_text(result));
  }
  // The identifier is converted to wide text before it is joined, so a UTF-8 identifier keeps its
  // characters in the path.
  return std::filesystem::path(path.get()) / to_wide(identifier);
}

}  // namespace

Result<std::filesystem::path> config_dir(std::string_view identifier) {
  return known_folder_joined(FOLDERID_RoamingAppData, identifier);
}

Result<std::filesystem::path> web_view_data_dir(std::string_view identifier) {
  return known_folder_joined(FOLDERID_LocalAppData, identifier);
}

}  // namespace platform::windows::paths
