/*
 * Checks that the configuration and web-view data folders are the roaming and local application
 * data folders joined with the identifier, taking APPDATA and LOCALAPPDATA from the environment as
 * the reference.
 */
#include "platform/windows/paths/known_folders.h"

#include <windows.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace {

using namespace platform::windows::paths;

constexpr const char* kIdentifier = "org.korvana.workspace";

// The folder the system also gives programs through the environment.
std::filesystem::path environment_folder(const wchar_t* name) {
  std::wstring value(MAX_PATH * 4, L'\0');
  // GetEnvironmentVariableW returns the characters copied without the NUL, or zero for a missing
  // variable, so the resize trims the buffer to the value or empties it.
  value.resize(GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size())));
  return value;
}

TEST(KnownFolders, ConfigurationFolderIsRoamingAppDataAndTheIdentifier) {
  const auto dir = config_dir(kIdentifier);
  ASSERT_TRUE(dir.has_value()) << dir.error();
  ASSERT_FALSE(environment_folder(L"APPDATA").empty());
  EXPECT_EQ(*dir, environment_folder(L"APPDATA") / kIdentifier);
  EXPECT_EQ(dir->filename(), kIdentifier);
}

TEST(KnownFolders, WebViewDataFolderIsLocalAppDataAndTheIdentifier) {
  const auto dir = web_view_data_dir(kIdentifier);
  ASSERT_TRUE(dir.has_value()) << dir.error();
  ASSERT_FALSE(environment_folder(L"LOCALAPPDATA").empty());
  EXPECT_EQ(*dir, environment_folder(L"LOCALAPPDATA") / kIdentifier);
}

}  // namespace
