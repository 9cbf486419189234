#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "frame/door.h"
#include "frame/fsutil.h"
#include "frame/win/handles.h"
#include "frame/work.h"
#include "support/fixtures.h"

using namespace vtl;
using vtl::test::TempDir;

namespace {

std::vector<std::wstring> Sorted(std::vector<std::wstring> v) {
  std::sort(v.begin(), v.end());
  return v;
}

void SetAttr(const std::wstring& path, DWORD attr) { ASSERT_TRUE(::SetFileAttributesW(path.c_str(), attr)); }

// A tree with files of known sizes, hidden and read-only ones among them.
//   R\a.txt (10)   R\hidden.dat (5, hidden)   R\sub\b.txt (20, read-only)
//   R\sub\deeper\c.txt (30)   R\empty\ (nothing)
class FolderTree : public ::testing::Test {
protected:
  void SetUp() override {
    test::WriteFile(dir / L"R\\a.txt", std::string(10, 'a'));
    test::WriteFile(dir / L"R\\hidden.dat", std::string(5, 'h'));
    SetAttr(dir / L"R\\hidden.dat", FILE_ATTRIBUTE_HIDDEN);
    test::WriteFile(dir / L"R\\sub\\b.txt", std::string(20, 'b'));
    SetAttr(dir / L"R\\sub\\b.txt", FILE_ATTRIBUTE_READONLY);
    test::WriteFile(dir / L"R\\sub\\deeper\\c.txt", std::string(30, 'c'));
    test::MakeDirs(dir / L"R\\empty");
    root = dir / L"R";
  }
  TempDir dir;
  std::wstring root;
};

}  // namespace

TEST(PathHelpers, WithTrailingBackslash) {
  const struct { const wchar_t* in; const wchar_t* out; } cases[] = {
      {L"", L""}, {L"C:", L"C:\\"}, {L"C:\\", L"C:\\"}, {L"C:\\a b", L"C:\\a b\\"},
      {L"\\\\srv\\share\\", L"\\\\srv\\share\\"}, {L"x/", L"x/\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithTrailingBackslash(c.in), c.out) << c.in;
}

TEST(PathHelpers, DateTimeDigitsWritesEachPartWithoutLeadingZeros) {
  const struct { SYSTEMTIME t; const wchar_t* digits; } cases[] = {
      {{2004, 3, 0, 5, 7, 8, 9, 45}, L"20043578945"},
      // Different moments, same name: the recycle store must cope with the collision.
      {{2004, 11, 0, 1, 0, 0, 0, 0}, L"20041110000"},
      {{2004, 1, 0, 11, 0, 0, 0, 0}, L"20041110000"},
      {{1999, 12, 0, 31, 23, 59, 59, 999}, L"19991231235959999"},
  };
  for (const auto& c : cases) EXPECT_EQ(DateTimeDigits(c.t), c.digits);

  const std::wstring now = DateTimeDigits();
  EXPECT_GE(now.size(), 10u);
  EXPECT_LE(now.size(), 17u);
  EXPECT_EQ(now.find_first_not_of(L"0123456789"), std::wstring::npos) << now;
}

TEST_F(FolderTree, FileSizeOfFindsFilesFoldersAndPatterns) {
  EXPECT_EQ(FileSizeOf(root + L"\\sub\\deeper\\c.txt"), 30u);
  EXPECT_EQ(FileSizeOf(root + L"\\hidden.dat"), 5u);
  EXPECT_EQ(FileSizeOf(root + L"\\sub\\deeper\\*.txt"), 30u);
  EXPECT_EQ(FileSizeOf(root + L"\\sub"), 0u);
  EXPECT_EQ(FileSizeOf(root + L"\\nothing.txt"), 0u);
  EXPECT_EQ(FileSizeOf(dir / L"missing\\a.txt"), 0u);
}

TEST_F(FolderTree, GetFolderSizeAddsToTheCounters) {
  std::uint64_t bytes = 1000, files = 7;
  GetFolderSize(root, false, bytes, files);
  EXPECT_EQ(bytes, 1000u + 15u);  // a.txt and the hidden file; sub-folders not entered
  EXPECT_EQ(files, 7u + 2u);

  bytes = 0, files = 0;
  GetFolderSize(root + L"\\", true, bytes, files);  // one trailing backslash is ignored
  EXPECT_EQ(bytes, 65u);
  EXPECT_EQ(files, 4u);

  GetFolderSize(dir / L"missing", true, bytes, files);
  EXPECT_EQ(bytes, 65u);
  EXPECT_EQ(files, 4u);
}

TEST(PacedPump, PassesTheFirstCallThenAtMostOncePerInterval) {
  int calls = 0;
  const auto slow = PacedPump([&] { ++calls; }, std::chrono::hours(1));
  for (int i = 0; i < 100; ++i) slow();
  EXPECT_EQ(calls, 1);  // the first at once, so a short walk still sees its window
  calls = 0;
  const auto quick = PacedPump([&] { ++calls; }, std::chrono::milliseconds(1));
  quick();
  ::Sleep(20);
  quick();
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(PacedPump(nullptr));  // no pump stays none: the work runs without a window
}

TEST_F(FolderTree, GetFolderSizeStopsWhenAsked) {
  bool stop = true;
  int pumps = 0;
  WorkControl work{[&] { ++pumps; }, &stop};
  std::uint64_t bytes = 0, files = 0;
  GetFolderSize(root, true, bytes, files, work);
  EXPECT_EQ(bytes, 0u);
  EXPECT_EQ(files, 0u);
  EXPECT_EQ(pumps, 1);
}

TEST(FolderSize, SizesBeyondFourGigabytesAreCountedInFull) {
  TempDir dir;
  const std::wstring big = dir / L"big.bin";
  constexpr std::uint64_t kSize = 5ull << 30;  // 5 GiB, sparse: no disk space is used
  {
    win::FileHandle f(::CreateFileW(big.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(f);
    DWORD done = 0;
    ::DeviceIoControl(f.get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &done, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(kSize);
    ASSERT_TRUE(::SetFilePointerEx(f.get(), end, nullptr, FILE_BEGIN));
    if (!::SetEndOfFile(f.get())) GTEST_SKIP() << "no room for a 5 GiB file here";
  }
  test::WriteFile(dir / L"small.bin", "123");

  EXPECT_EQ(FileSizeOf(big), kSize);
  std::uint64_t bytes = kSize, files = 1;  // as if a first folder of 5 GiB was counted
  GetFolderSize(dir.path(), false, bytes, files);
  EXPECT_EQ(bytes, 2 * kSize + 3);
  EXPECT_EQ(files, 3u);
}

// A junction inside the folder points elsewhere: emptying the folder must not empty its
// target, nor count what lies there.
TEST(EmptyFolderLinks, AJunctionAndItsTargetAreLeftAlone) {
  TempDir dir;
  test::WriteFile(dir / L"target\\keep.txt", "keep");
  test::MakeDirs(dir / L"R\\link");
  {
    win::FileHandle link(::CreateFileW((dir / L"R\\link").c_str(), GENERIC_WRITE, 0, nullptr,
                                       OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                       nullptr));
    ASSERT_TRUE(link);
    const std::wstring subst = L"\\??\\" + (dir / L"target");
    const std::wstring print = dir / L"target";
    std::vector<BYTE> buf(sizeof(DWORD) * 2 + 8 + (subst.size() + print.size() + 2) * 2);
    auto* p = buf.data();
    auto put16 = [&](size_t at, WORD v) { memcpy(p + at, &v, 2); };
    DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    memcpy(p, &tag, 4);
    put16(4, static_cast<WORD>(buf.size() - 8));
    put16(8, 0);
    put16(10, static_cast<WORD>(subst.size() * 2));
    put16(12, static_cast<WORD>((subst.size() + 1) * 2));
    put16(14, static_cast<WORD>(print.size() * 2));
    memcpy(p + 16, subst.c_str(), (subst.size() + 1) * 2);
    memcpy(p + 16 + (subst.size() + 1) * 2, print.c_str(), (print.size() + 1) * 2);
    DWORD done = 0;
    if (!::DeviceIoControl(link.get(), FSCTL_SET_REPARSE_POINT, buf.data(),
                           static_cast<DWORD>(buf.size()), nullptr, 0, &done, nullptr))
      GTEST_SKIP() << "junctions are not supported here";
  }
  ASSERT_TRUE(test::Exists(dir / L"R\\link\\keep.txt"));

  std::uint64_t bytes = 0, files = 0;
  GetFolderSize(dir / L"R", true, bytes, files);
  EXPECT_EQ(files, 0u);

  const door::EmptyResult r = door::EmptyFolder(dir / L"R", {});
  EXPECT_EQ(test::ReadFile(dir / L"target\\keep.txt"), "keep");
  ASSERT_EQ(r.left.size(), 1u);
  EXPECT_EQ(r.left[0].outcome.refusal, door::Refusal::Link);
}

TEST(ListFolder, ListsMatchingNamesOnly) {
  TempDir dir;
  test::WriteFile(dir / L"a.txt", "a");
  test::WriteFile(dir / L"b.log", "b");
  test::WriteFile(dir / L"sub\\c.txt", "c");

  std::vector<std::wstring> list{L"left over"};
  EXPECT_TRUE(ListFolderFiles(dir.path(), L"*.txt", list));
  EXPECT_EQ(list, std::vector<std::wstring>{L"a.txt"});

  EXPECT_TRUE(ListFolderFiles(dir.path() + L"\\", L"*", list));
  EXPECT_EQ(Sorted(list), (std::vector<std::wstring>{L".", L"..", L"a.txt", L"b.log", L"sub"}));

  EXPECT_FALSE(ListFolderFiles(dir.path(), L"*.doc", list));
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(ListFolderFiles(dir / L"missing", L"*", list));
}

TEST(FolderEmptiness, OnlyAFolderWithoutAnyEntryIsEmpty) {
  TempDir dir;
  test::MakeDirs(dir / L"empty");
  test::WriteFile(dir / L"hidden\\h.dat", "h");
  SetAttr(dir / L"hidden\\h.dat", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  test::MakeDirs(dir / L"nested\\inner");

  EXPECT_TRUE(IsFolderEmpty(dir / L"empty"));
  EXPECT_TRUE(IsFolderEmpty(dir / L"empty\\"));
  EXPECT_FALSE(IsFolderEmpty(dir / L"hidden"));
  EXPECT_FALSE(IsFolderEmpty(dir / L"nested"));
  EXPECT_FALSE(IsFolderEmpty(dir / L"missing"));  // cannot be listed: not empty
}

// R\A\B (B empty), R\C (empty), R\D\file, R\E\F\G (G empty), R\file
class EmptyFolders : public ::testing::Test {
protected:
  void SetUp() override {
    test::MakeDirs(dir / L"R\\A\\B");
    test::MakeDirs(dir / L"R\\C");
    test::WriteFile(dir / L"R\\D\\file.txt", "x");
    test::MakeDirs(dir / L"R\\E\\F\\G");
    test::WriteFile(dir / L"R\\file.txt", "x");
    root = dir / L"R";
  }
  TempDir dir;
  std::wstring root;
};

TEST_F(EmptyFolders, ReportsTheInnermostEmptyFolders) {
  std::vector<std::wstring> list;
  CollectEmptyFolders(root, list, {});
  EXPECT_EQ(Sorted(list), (std::vector<std::wstring>{root + L"\\A\\B", root + L"\\C",
                                                      root + L"\\E\\F\\G"}));

  list.assign({L"earlier"});  // appended, not replaced
  CollectEmptyFolders(root + L"\\", list, {});
  EXPECT_EQ(list.size(), 4u);
  EXPECT_EQ(list.front(), L"earlier");
}

TEST_F(EmptyFolders, StopsAtOnceWhenAsked) {
  bool stop = false;
  int pumps = 0;
  WorkControl work{[&] { stop = ++pumps >= 4; }, &stop};
  std::vector<std::wstring> list;
  CollectEmptyFolders(root, list, work);
  EXPECT_EQ(pumps, 4);  // no level of the recursion goes on after the stop
  EXPECT_LE(list.size(), 2u);
}

// --- Exact paths, links under Wine, the host's root ----------------------------------

TEST(LongPaths, TakeTheExactForm) {
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  };
  const Case cases[] = {
      {L"D:\\a\\~keep.", L"\\\\?\\D:\\a\\~keep."},
      {L"D:/a//b\\", L"\\\\?\\D:\\a\\b\\"},
      {L"\\\\server\\share\\x.tmp ", L"\\\\?\\UNC\\server\\share\\x.tmp "},
      {L"\\\\?\\D:\\already", L"\\\\?\\D:\\already"},
      {L"relative\\x", L"relative\\x"},
      {L"\\\\.\\pipe\\x", L"\\\\.\\pipe\\x"},
  };
  for (const Case& c : cases) EXPECT_EQ(LongPath(c.in), c.out) << c.in;
}

TEST(LongPaths, IsGoneOnlyForWhatIsReallyAbsent) {
  TempDir dir;
  test::WriteFile(LongPath(dir / L"~keep."), "dot");
  EXPECT_FALSE(IsGone(dir / L"~keep."));
  EXPECT_TRUE(IsGone(dir / L"~keep"));  // the ordinary form would have found the other
  EXPECT_TRUE(IsGone(dir / L"no\\such\\folder\\x"));
}

// Links made by the host's own "ln -s", as a user's files may hold them.
class UnixLinks : public ::testing::Test {
protected:
  void SetUp() override {
    test::WriteFile(dir / L"target.txt", "target");
    test::WriteFile(dir / L"plain.txt", "plain");
    test::MakeDirs(dir / L"emptyTarget");
    test::MakeDirs(dir / L"R");
    fileLink = std::make_unique<test::UnixLink>(dir / L"target.txt", dir / L"R\\link.txt");
    folderLink = std::make_unique<test::UnixLink>(dir / L"emptyTarget", dir / L"R\\dlink");
    if (!fileLink->made() || !folderLink->made()) GTEST_SKIP() << "no Unix host to make links";
  }
  void TearDown() override {
    folderLink.reset();
    fileLink.reset();
  }
  TempDir dir;
  std::unique_ptr<test::UnixLink> fileLink, folderLink;
};

TEST_F(UnixLinks, AreToldFromPlainFilesFoldersAndHardLinks) {
  // Wine shows the link as a plain file: only the test can tell.
  EXPECT_EQ(::GetFileAttributesW((dir / L"R\\link.txt").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  test::WriteFile(dir / L"R\\own.txt", "beside the links");
  ASSERT_TRUE(::CreateHardLinkW((dir / L"hard.txt").c_str(), (dir / L"plain.txt").c_str(), nullptr));
  // Wine gives a name ending in a dot back without it; it is still the file itself.
  test::WriteFile(LongPath(dir / L"~keep."), "dot");
  test::WriteFile(dir / L"~keep", "no dot");
  const struct {
    const wchar_t* path;
    bool linked;
  } cases[] = {
      {L"R\\link.txt", true},    {L"R\\own.txt", false},     {L"R\\dlink", true},
      {L"R\\dlink\\", true},     {L"target.txt", false},     {L"emptyTarget", false},
      {L"R", false},              {L"hard.txt", false},       {L"~keep.", false},
      {L"missing.txt", false},    {L"R\\missing.txt", false},
  };
  // The test for many entries answers as the one for a single entry, whatever it asked
  // before about the same folder, and so it does on the entry opened by the caller.
  LinkedPathTest many;
  for (const auto& c : cases) {
    EXPECT_EQ(IsLinkedPath(dir / c.path), c.linked) << c.path;
    EXPECT_EQ(many(dir / c.path), c.linked) << c.path;
    win::FileHandle open(::CreateFileW(LongPath(dir / c.path).c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (open) {
      EXPECT_EQ(many(dir / c.path, open.get()), c.linked) << c.path;
    }
  }
}

TEST_F(UnixLinks, EmptyingAndEmptyFolderListsNeverReachATarget) {
  test::WriteFile(dir / L"R\\junk.tmp", "junk");
  door::EmptyFolder(dir / L"R", {});
  EXPECT_FALSE(test::Exists(dir / L"R\\junk.tmp"));
  EXPECT_EQ(test::ReadFile(dir / L"target.txt"), "target");
  EXPECT_TRUE(test::Exists(dir / L"emptyTarget"));
  EXPECT_TRUE(test::Exists(dir / L"R\\link.txt"));  // left alone, as a link

  std::vector<std::wstring> empty;
  CollectEmptyFolders(dir / L"R", empty, {});
  EXPECT_TRUE(empty.empty()) << empty.front();
}

TEST(HostRoot, OnlyTheDriveOfTheWholeHostCounts) {
  // The test prefix: C: is the prefix, D: a folder of the build tree, Z: the host's "/".
  if (!::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"))
    GTEST_SKIP() << "not under Wine";
  EXPECT_TRUE(IsHostRootDrive(L'Z'));
  EXPECT_FALSE(IsHostRootDrive(L'C'));
  EXPECT_FALSE(IsHostRootDrive(L'D'));
  EXPECT_FALSE(IsHostRootDrive(L'Q'));  // no such drive
}
