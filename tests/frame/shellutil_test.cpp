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

namespace {

// The shell's Properties sheet is modal: a helper thread closes each sheet that appears
// in this process until the call under test has returned.
class SheetCloser {
public:
  SheetCloser() : thread_([this] { Run(); }) {}
  ~SheetCloser() {
    done_ = true;
    thread_.join();
  }
  int Closed() const { return closed_; }
  // The count once it reached n, or what it is after a generous wait: a busy machine can
  // put a sheet up a moment after the call that asked for it has returned.
  int ClosedAtLeast(int n) const {
    for (int i = 0; i < 500 && closed_ < n; ++i) ::Sleep(20);
    return closed_;
  }

private:
  void Run() {
    while (!done_) {
      ::EnumWindows(&SheetCloser::Visit, reinterpret_cast<LPARAM>(this));
      ::Sleep(20);
    }
  }
  static BOOL CALLBACK Visit(HWND hwnd, LPARAM self) {
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    wchar_t cls[32] = {};
    ::GetClassNameW(hwnd, cls, 32);
    if (pid == ::GetCurrentProcessId() && ::IsWindowVisible(hwnd) &&
        std::wstring(cls) == L"#32770") {
      ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
      ++reinterpret_cast<SheetCloser*>(self)->closed_;
      ::Sleep(100);  // let the sheet go before looking again
    }
    return TRUE;
  }

  std::atomic<bool> done_{false};
  std::atomic<int> closed_{0};
  std::thread thread_;
};

}  // namespace

TEST(FileProperties, ShowsTheSheetOfAFileAndOfMatchingFiles) {
  TempDir dir;
  test::WriteFile(dir / L"report.txt", "text");
  test::WriteFile(dir / L"other.txt", "text");

  SheetCloser closer;
  EXPECT_TRUE(ShowFileProperties(dir / L"report.txt", nullptr));
  EXPECT_EQ(closer.Closed(), 1);  // the call returns once its sheet is closed
  EXPECT_TRUE(ShowFileProperties(dir / L"*.txt", nullptr));
  EXPECT_GE(closer.ClosedAtLeast(2), 2);
  EXPECT_TRUE(ShowFileProperties(dir.path(), nullptr));  // a folder has a sheet too
  EXPECT_GE(closer.ClosedAtLeast(3), 3);
}
