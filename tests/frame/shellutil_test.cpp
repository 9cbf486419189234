#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <atomic>
#include <thread>

#include "frame/shellutil.h"
#include "frame/strings.h"
#include "support/fixtures.h"

using namespace vtl;
using vtl::test::TempDir;

namespace {

bool IsFolder(const std::wstring& path) {
  DWORD a = ::GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

TEST(SystemFolders, WindowsFolderAndSpecialFolders) {
  const std::wstring windows = GetWindowsFolder();
  ASSERT_FALSE(windows.empty());
  EXPECT_NE(windows.back(), L'\\');
  EXPECT_TRUE(IsFolder(windows));
  wchar_t root[MAX_PATH + 1] = {};
  ASSERT_GT(::GetEnvironmentVariableW(L"SystemRoot", root, MAX_PATH + 1), 0u);
  EXPECT_TRUE(EqualsNoCase(windows, root));

  for (int csidl : {CSIDL_PERSONAL, CSIDL_STARTUP, CSIDL_APPDATA, CSIDL_WINDOWS}) {
    const std::wstring path = GetSpecialFolder(csidl);
    EXPECT_FALSE(path.empty()) << csidl;
  }
  EXPECT_TRUE(EqualsNoCase(GetSpecialFolder(CSIDL_WINDOWS), windows));
  EXPECT_EQ(GetSpecialFolder(0x7E), L"");  // no such folder
}

TEST(FileProperties, NothingToShowIsRefused) {
  TempDir dir;
  EXPECT_FALSE(ShowFileProperties(dir / L"missing\\a.txt", nullptr));
  EXPECT_FALSE(ShowFileProperties(dir / L"*.nothing", nullptr));
  EXPECT_FALSE(ShowFileProperties(L"no folder at all", nullptr));
}
