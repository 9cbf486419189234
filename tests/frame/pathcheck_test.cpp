#include <gtest/gtest.h>

#include <windows.h>

#include <cwctype>

#include "frame/pathcheck.h"
#include "frame/strings.h"
#include "support/fixtures.h"

using namespace vtl;
using vtl::test::TempDir;

namespace {

std::wstring CurrentFolder() {
  wchar_t buf[MAX_PATH + 1] = {};
  ::GetCurrentDirectoryW(MAX_PATH + 1, buf);
  return buf;
}

// A file on C: in a folder whose name has a space, and a file at the root of D: (a
// second fixed disk of the test prefix).
class PathValues : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(::GetDriveTypeW(L"C:\\"), static_cast<UINT>(DRIVE_FIXED));
    ASSERT_EQ(towupper(dir.path()[0]), L'C');
    app = dir / L"App Dir\\app.exe";
    test::WriteFile(app, "MZ");
    onD = L"D:\\vtl_pathcheck_" + std::to_wstring(::GetCurrentProcessId()) + L".exe";
    test::WriteFile(onD, "MZ");
  }
  void TearDown() override { ::DeleteFileW(onD.c_str()); }

  TempDir dir;
  std::wstring app, onD;
};

}  // namespace

TEST_F(PathValues, JudgesTextsAgainstTheRealDrives) {
  const std::wstring folder = dir / L"App Dir";
  const struct { std::wstring text; bool requireDrive; TPathValue expected; } cases[] = {
      {app + L"\\x.dll", true, pvMissing},                 // a file is no folder: nothing in it
      {folder + L"\\gone\\a.exe", true, pvMissing},
      {folder + L"\\gone", true, pvMissing},
      {folder + L"\\*.exe", true, pvExists},                // a search pattern finds app.exe
      {folder + L"\\*.dll", true, pvMissing},
      {L"", true, pvNotLocal},
      {L"", false, pvNotLocal},
      {app, true, pvExists},
      {app + L" /min", true, pvExists},                     // the last word is cut
      {app + L" /min /max", false, pvExists},
      {L'"' + app + L"\" -x -y", true, pvExists},            // the quoted path alone
      {L'"' + app + L"\"", true, pvExists},
      {L"\"" + folder + L"\\missing.exe\" -x", true, pvMissing},
      {folder + L"\\missing.exe /min", true, pvMissing},
      {L'"' + app + L" -x", true, pvMissing},               // no closing quote: text as is
      {app + L" \"an argument\"", true, pvExists},           // quote after the drive
      {app + L",0", true, pvExists},                        // icon index after a comma
      {app + L",Start something", true, pvExists},
      {folder + L"\\", true, pvExists},                     // a folder with its backslash
      {folder, true, pvExists},
      {L"@" + app, true, pvExists},                         // one character before the drive
      {L"ab" + app, true, pvUndecided},                     // ":\" too far in
      {L"rundll32.exe C:\\WINDOWS\\a.dll,Start", true, pvUndecided},
      {L"rundll32.exe C:\\WINDOWS\\a.dll,Start", false, pvUndecided},
      {L"%SystemRoot%\\x.exe", true, pvNotLocal},
      {L"%SystemRoot%\\x.exe", false, pvUndecided},
      {L"C:\\Dir\\a.txt;C:\\Dir\\b.txt", true, pvUndecided},
      {app + L";x", true, pvUndecided},
      {L":\\x.exe", true, pvUndecided},
      {onD, true, pvExists},
      {L"D:\\vtl_no_such_file.exe", true, pvMissing},
      {L"E:\\setup.exe", true, pvNotLocal},                 // CD-ROM
      {L"E:\\setup.exe", false, pvNotLocal},
      {L"F:\\a.exe", true, pvNotLocal},                     // removable
      {L"G:\\share\\a.exe", true, pvNotLocal},              // network
      {L"Q:\\a.exe", true, pvNotLocal},                     // no such drive
      {L"\"E:\\setup.exe\" /x", true, pvNotLocal},
  };
  // A walk's cache answers as the system does, whatever it has learnt before: every case
  // alone, then all of them twice through one cache, in this order.
  PathCheckCache shared;
  for (int pass = 0; pass < 3; ++pass)
    for (const auto& c : cases) {
      PathCheckCache fresh;
      EXPECT_EQ(pass == 0 ? CheckPathValue(c.text, c.requireDrive) : CheckPathValue(c.text, c.requireDrive, &shared),
                c.expected)
          << WideToUtf8(c.text) << (c.requireDrive ? " (drive required)" : "") << " pass " << pass;
      if (pass == 0) {
        EXPECT_EQ(CheckPathValue(c.text, c.requireDrive, &fresh), c.expected) << WideToUtf8(c.text);
      }
    }
}

TEST_F(PathValues, LeavesCurrentFolderAndErrorModeAsTheyWere) {
  const std::wstring before = CurrentFolder();
  const UINT mode = ::SetErrorMode(0);
  ::SetErrorMode(mode);

  EXPECT_EQ(CheckPathValue(dir / L"App Dir\\", true), pvExists);  // found as a folder
  EXPECT_EQ(CheckPathValue(L"D:\\nothing here\\x", true), pvMissing);

  EXPECT_EQ(CurrentFolder(), before);
  EXPECT_EQ(::SetErrorMode(mode), mode);
}
