// Emptying a listed folder: everything inside goes, the folder stays, and the statistics
// get what was really freed.
#include <gtest/gtest.h>

#include "cleanup/foldercleaner.h"
#include "frame/fsutil.h"
#include "recycle_fixtures.h"

using namespace vtl;
using namespace vtl::test;

namespace {

TEST(EmptyListedFolder, DeletesEveryFileAndSubFolderAndKeepsTheFolder) {
  for (wchar_t drive : {L'C', L'F', L'G'}) {  // fixed, removable and network drives alike
    SCOPED_TRACE(std::string(1, static_cast<char>(drive)));
    DriveDir dir(drive);
    const std::wstring folder = dir / L"Temp";
    WriteFile(folder + L"\\readonly.txt", RandomBytes(100, 1));
    ASSERT_TRUE(::SetFileAttributesW((folder + L"\\readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    WriteFile(folder + L"\\sub\\one.bin", RandomBytes(2000, 2));
    WriteFile(folder + L"\\sub\\two.bin", RandomBytes(30000, 3));

    const FolderCleanResult r = EmptyListedFolder(folder);

    EXPECT_EQ(r.files, 3u);
    EXPECT_EQ(r.bytes, 32100u);
    EXPECT_EQ(r.filesLeft, 0u);
    EXPECT_TRUE(IsFolderEmpty(folder));
  }
}

TEST(EmptyListedFolder, FilesInUseStayAndAreNotCountedAsCleaned) {
  TempDir dir;
  WriteFile(dir / L"busy.log", RandomBytes(5000, 4));
  WriteFile(dir / L"sub\\free.tmp", RandomBytes(700, 5));
  WriteFile(dir / L"sub\\deeper\\busy.tmp", RandomBytes(60, 6));
  LockedFile a(dir / L"busy.log"), b(dir / L"sub\\deeper\\busy.tmp");
  ASSERT_TRUE(a.ok() && b.ok());

  const FolderCleanResult r = EmptyListedFolder(dir.path() + L"\\");

  EXPECT_EQ(r.files, 1u);
  EXPECT_EQ(r.bytes, 700u);
  EXPECT_EQ(r.filesLeft, 2u);
  EXPECT_TRUE(Exists(dir / L"busy.log"));
  EXPECT_TRUE(Exists(dir / L"sub\\deeper\\busy.tmp"));
  EXPECT_FALSE(Exists(dir / L"sub\\free.tmp"));
}

// A listed folder that is gone, or a text that is no full folder path, must not lead the
// emptying to the current folder or anywhere else.
TEST(EmptyListedFolder, MissingFoldersAndTextsThatAreNoFullPathTouchNothing) {
  TempDir dir;
  WriteFile(dir / L"sub\\bait.txt", "stays");
  WriteFile(dir / L"file.txt", "stays too");
  wchar_t previous[MAX_PATH + 1] = {};
  ::GetCurrentDirectoryW(MAX_PATH + 1, previous);
  ASSERT_TRUE(::SetCurrentDirectoryW(dir.path().c_str()));
  const std::wstring inputs[] = {L"sub", L".\\sub", L"sub\\", dir / L"s*", dir / L"gone",
                                 dir / L"file.txt"};
  for (const std::wstring& input : inputs) {
    const FolderCleanResult r = EmptyListedFolder(input);
    EXPECT_EQ(r.files + r.bytes + r.filesLeft, 0u);
  }
  ::SetCurrentDirectoryW(previous);
  EXPECT_EQ(ReadFile(dir / L"sub\\bait.txt"), "stays");
  EXPECT_EQ(ReadFile(dir / L"file.txt"), "stays too");
}

}  // namespace
