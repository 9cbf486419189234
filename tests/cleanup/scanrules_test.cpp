#include <gtest/gtest.h>

#include <windows.h>

#include <set>

#include "cleanup/modes.h"
#include "cleanup/scanrules.h"
#include "cleanup/thresholds.h"
#include "frame/classify.h"
#include "frame/format.h"
#include "frame/shellutil.h"
#include "frame/shortcut.h"
#include "privacy/ui/pages.h"
#include "support/fixtures.h"

using namespace vtl;
using vtl::test::TempDir;

namespace {

// The directory record of an existing entry, as the walker hands it over.
WIN32_FIND_DATAW Entry(const std::wstring& path) {
  WIN32_FIND_DATAW fd{};
  HANDLE h = ::FindFirstFileW(path.c_str(), &fd);
  EXPECT_NE(h, INVALID_HANDLE_VALUE) << path;
  if (h != INVALID_HANDLE_VALUE) ::FindClose(h);
  return fd;
}

std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.rfind(L'\\') + 1); }

std::optional<TFile> Examine(FileScanner& s, const std::wstring& path) {
  return s.Examine(FolderOf(path), Entry(path));
}

// A folder of the test's own somewhere outside the temp folder (the Windows folder, a
// removable drive), removed with its content at the end.
class OwnFolder {
public:
  explicit OwnFolder(const std::wstring& parent)
      : path_(parent + L"\\vtltest_" + std::to_wstring(::GetCurrentProcessId())) {
    test::RemoveTree(path_);
    test::MakeDirs(path_);
  }
  ~OwnFolder() { test::RemoveTree(path_); }
  OwnFolder(const OwnFolder&) = delete;
  OwnFolder& operator=(const OwnFolder&) = delete;
  std::wstring operator/(std::wstring_view rel) const { return path_ + L"\\" + std::wstring(rel); }
  bool Ok() const { return test::Exists(path_); }

private:
  std::wstring path_;
};

ScanSettings Settings(std::uint8_t mode) {
  ScanSettings s;
  s.mode = mode;
  s.junkPatterns = {L"*.bak", L"*.tmp", L"setup*"};
  s.protectedFolders = {GetWindowsFolder()};
  ::GetLocalTime(&s.today);
  return s;
}

void SetAccessTime(const std::wstring& path, const FILETIME& ft) {
  HANDLE h = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(::SetFileTime(h, nullptr, &ft, nullptr));
  ::CloseHandle(h);
}

// A local moment given as a day offset from a local date, as a UTC file time.
FILETIME LocalMoment(const SYSTEMTIME& day, int dayOffset, int hour, int minute, int second) {
  SYSTEMTIME midnight = day;
  midnight.wHour = midnight.wMinute = midnight.wSecond = midnight.wMilliseconds = 0;
  FILETIME local{}, utc{};
  ::SystemTimeToFileTime(&midnight, &local);
  ULARGE_INTEGER v{{local.dwLowDateTime, local.dwHighDateTime}};
  v.QuadPart += static_cast<long long>(dayOffset) * 864000000000ll +
                (hour * 3600ll + minute * 60ll + second) * 10000000ll;
  local = {v.LowPart, v.HighPart};
  ::LocalFileTimeToFileTime(&local, &utc);
  return utc;
}

}  // namespace

TEST(JunkRule, MatchingSafeFilesOnly) {
  TempDir dir;
  const struct { const wchar_t* name; bool listed; } cases[] = {
      {L"data.bak", true},
      {L"DATA.BAK", false},   // this exact name is never junk
      {L"Data.Bak", true},
      {L"x.tmp", true},
      {L"x.tmp.tmp", true},
      {L"x.tmp.txt", false},
      {L"keep.txt", false},   // no pattern: a warning, not listed
      {L"setup.exe", false},  // matches "setup*" but is a program: critical
      {L"setup.log", true},
  };
  // Wine keeps the case of names on a case-sensitive Unix folder, so both spellings of
  // data.bak can live side by side; each goes in a folder of its own to be safe.
  FileScanner scanner(Settings(mdJunkFiles));
  int i = 0;
  for (const auto& c : cases) {
    const std::wstring path = dir / (std::to_wstring(i++) + L"\\" + c.name);
    test::WriteFile(path, "junk");
    auto f = Examine(scanner, path);
    EXPECT_EQ(f.has_value(), c.listed) << c.name;
    if (f) {
      EXPECT_EQ(f->Path, FolderOf(path));
      EXPECT_EQ(f->Name, c.name);
      EXPECT_EQ(f->Size, 4u);
      EXPECT_EQ(f->Safety, sfSafe);
    }
  }
}

TEST(JunkRule, NothingInTheWindowsFolder) {
  OwnFolder inWindows(GetWindowsFolder());
  ASSERT_TRUE(inWindows.Ok());
  const std::wstring file = inWindows / L"sub\\leftover.tmp";
  test::WriteFile(file, "x");
  FileScanner scanner(Settings(mdJunkFiles));
  EXPECT_FALSE(Examine(scanner, file).has_value());
  // The same file elsewhere is junk.
  TempDir dir;
  test::WriteFile(dir / L"leftover.tmp", "x");
  EXPECT_TRUE(Examine(scanner, dir / L"leftover.tmp").has_value());
}

TEST(JunkRule, AnEmptyPatternListFindsNothing) {
  TempDir dir;
  test::WriteFile(dir / L"a.tmp", "x");
  ScanSettings s = Settings(mdJunkFiles);
  s.junkPatterns.clear();
  FileScanner none(s);
  EXPECT_FALSE(Examine(none, dir / L"a.tmp").has_value());
  // A stored empty pattern, on the other hand, matches every name.
  s.junkPatterns = {L""};
  FileScanner all(s);
  EXPECT_TRUE(Examine(all, dir / L"a.tmp").has_value());
}

TEST(LargeRule, StrictlyAboveTheLimitWithEveryClass) {
  TempDir dir;
  ScanSettings s = Settings(mdLargeFiles);
  s.sizeLimit = 1000;
  FileScanner scanner(s);
  const struct { const wchar_t* name; size_t size; bool listed; int safety; } cases[] = {
      {L"exact.dat", 1000, false, 0},
      {L"above.dat", 1001, true, sfWarning},
      {L"above.tmp", 1001, true, sfSafe},
      {L"above.exe", 1001, true, sfCritical},  // listed with its mark
      {L"empty.dat", 0, false, 0},
  };
  for (const auto& c : cases) {
    test::WriteFile(dir / c.name, std::string(c.size, 'x'));
    auto f = Examine(scanner, dir / c.name);
    ASSERT_EQ(f.has_value(), c.listed) << c.name;
    if (f) {
      EXPECT_EQ(f->Safety, c.safety) << c.name;
      EXPECT_EQ(f->Size, c.size);
    }
  }
}

TEST(LargeRule, SizesBeyondFourGigabytes) {
  TempDir dir;
  const std::wstring big = dir / L"five.img";
  {
    // Sparse on the Unix side: no 5 GB are written.
    HANDLE h = ::CreateFileW(big.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER at;
    at.QuadPart = 5ll << 30;
    ASSERT_TRUE(::SetFilePointerEx(h, at, nullptr, FILE_BEGIN));
    ASSERT_TRUE(::SetEndOfFile(h));
    ::CloseHandle(h);
  }
  test::WriteFile(dir / L"small.dat", std::string(100, 'x'));
  ScanSettings s = Settings(mdLargeFiles);
  s.sizeLimit = LargeFileLimit(4, suGB);  // would wrap to 0 in 32 bits
  FileScanner scanner(s);
  auto f = Examine(scanner, big);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->Size, 5ull << 30);
  EXPECT_FALSE(Examine(scanner, dir / L"small.dat").has_value());
  s.sizeLimit = LargeFileLimit(6, suGB);
  FileScanner higher(s);
  EXPECT_FALSE(Examine(higher, big).has_value());
}

TEST(OldRule, AgeCountsFromTodaysMidnight) {
  TempDir dir;
  ScanSettings s = Settings(mdOldFiles);
  s.ageDays = OldFileAgeDays(1, apYears);
  s.today.wYear = 2024; s.today.wMonth = 3; s.today.wDay = 10;
  s.today.wHour = 15; s.today.wMinute = 45;  // the time of day plays no part
  FileScanner scanner(s);
  const struct { const wchar_t* what; int day, h, m, sec; bool old; } cases[] = {
      {L"10:00 exactly a year back", -365, 10, 0, 0, false},
      {L"00:00 that day", -365, 0, 0, 0, true},
      {L"00:00:01 that day (two-second steps)", -365, 0, 0, 1, true},
      {L"00:00:02 that day", -365, 0, 0, 2, false},
      {L"23:59 the day before", -366, 23, 59, 0, true},
      {L"yesterday", -1, 12, 0, 0, false},
      {L"ten years back", -3650, 12, 0, 0, true},
  };
  int i = 0;
  for (const auto& c : cases) {
    const std::wstring path = dir / (L"f" + std::to_wstring(i++) + L".exe");
    test::WriteFile(path, "x");
    SetAccessTime(path, LocalMoment(s.today, c.day, c.h, c.m, c.sec));
    auto f = Examine(scanner, path);
    EXPECT_EQ(f.has_value(), c.old) << c.what;
    if (f) {
      EXPECT_EQ(f->Safety, sfCritical);  // listed whatever its class
    }
  }
}

class BrokenLinks : public ::testing::Test {
protected:
  std::optional<TFile> Link(const std::wstring& linkPath, const std::wstring& target) {
    EXPECT_TRUE(WriteShortcut(linkPath, target, L"")) << linkPath;
    return Examine(scanner, linkPath);
  }
  TempDir dir;
  FileScanner scanner{Settings(mdBrokenLinks)};
};

TEST_F(BrokenLinks, TargetsThatAreGoneOrThere) {
  test::WriteFile(dir / L"there\\tool.exe", "MZ");
  const std::wstring missing = dir / L"gone\\tool.exe";
  const struct { const wchar_t* link; std::wstring target; bool broken; } cases[] = {
      {L"missing.lnk", missing, true},
      {L"file.lnk", dir / L"there\\tool.exe", false},
      {L"folder.lnk", dir / L"there", false},
      {L"network.lnk", L"\\\\nosuchserver\\share\\tool.exe", true},
  };
  for (const auto& c : cases) {
    auto f = Link(dir / c.link, c.target);
    EXPECT_EQ(f.has_value(), c.broken) << c.link;
    if (f) {
      EXPECT_EQ(f->Safety, sfSafe);
      EXPECT_EQ(f->Name, c.link);
      EXPECT_EQ(f->LinkTarget, GetShortcutTarget(dir / c.link));
      EXPECT_FALSE(f->LinkTarget.empty());
    }
  }
}

TEST_F(BrokenLinks, WithoutADrivePartNothingIsBroken) {
  // A shortcut that names no path (or a file that is no shortcut at all) gives no target.
  test::WriteFile(dir / L"garbage.lnk", "not a shortcut");
  EXPECT_FALSE(Examine(scanner, dir / L"garbage.lnk").has_value());
  EXPECT_FALSE(Link(dir / L"empty.lnk", L"").has_value());
  // Only *.lnk files are examined.
  test::WriteFile(dir / L"notes.txt", "x");
  EXPECT_FALSE(Examine(scanner, dir / L"notes.txt").has_value());
}

TEST_F(BrokenLinks, NeighbourhoodFoldersAreSkipped) {
  const std::wstring missing = dir / L"gone\\tool.exe";
  const struct { const wchar_t* folder; bool listed; } cases[] = {
      {L"NetHood", false},
      {L"My PrintHood stuff", false},
      {L"nethood", true},   // the names are compared with their case
      {L"Other", true},
  };
  for (const auto& c : cases) {
    test::MakeDirs(dir / c.folder);
    EXPECT_EQ(Link(dir / (std::wstring(c.folder) + L"\\x.lnk"), missing).has_value(), c.listed)
        << c.folder;
  }
}

TEST_F(BrokenLinks, RemovableDrivesAreLeftAlone) {
  ASSERT_EQ(::GetDriveTypeW(L"F:\\"), static_cast<UINT>(DRIVE_REMOVABLE));
  OwnFolder onStick(L"F:");
  ASSERT_TRUE(onStick.Ok());
  // A target on the stick: it may only be unplugged.
  EXPECT_FALSE(Link(dir / L"tostick.lnk", onStick / L"gone.exe").has_value());
  // A shortcut on the stick is not examined at all.
  EXPECT_FALSE(Link(onStick / L"onstick.lnk", dir / L"gone.exe").has_value());
  // A missing target on a fixed drive is broken.
  EXPECT_TRUE(Link(dir / L"fixed.lnk", L"D:\\vtl gone\\x.exe").has_value());
}

TEST(DuplicateRule, CandidatesAreFilesNotAllowedTwice) {
  TempDir dir;
  test::WriteFile(dir / L"lib.dll", "x");
  test::WriteFile(dir / L"a.txt", "xy");
  ScanSettings s = Settings(mdDuplicateFiles);
  s.allowedDuplicates = {L"*.dll"};
  FileScanner scanner(s);
  EXPECT_FALSE(Examine(scanner, dir / L"lib.dll").has_value());
  auto f = Examine(scanner, dir / L"a.txt");
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->Size, 2u);
  EXPECT_EQ(f->Safety, sfWarning);
  // No allowed patterns at all: every file is a candidate.
  s.allowedDuplicates.clear();
  FileScanner open(s);
  EXPECT_TRUE(open.IsDuplicateCandidate(L"lib.dll"));
}

TEST(ScanRules, ModesWithoutFileRulesListNothing) {
  TempDir dir;
  test::WriteFile(dir / L"a.tmp", "x");
  for (std::uint8_t mode : {mdNone, mdEmptyFolders, mdRegistryCleaner}) {
    FileScanner scanner(Settings(mode));
    EXPECT_FALSE(Examine(scanner, dir / L"a.tmp").has_value()) << int(mode);
  }
}

TEST(ScanRules, DrivePartOfAPath) {
  const struct { const wchar_t* path; const wchar_t* drive; } cases[] = {
      {L"C:\\x\\y.exe", L"C:"}, {L"d:", L"d:"}, {L"\\\\srv\\share\\x", L"\\\\srv\\share"},
      {L"\\\\srv\\share", L"\\\\srv\\share"}, {L"\\\\srv", L""}, {L"\\\\srv\\", L""},
      {L"\\\\\\share", L""}, {L"x.exe", L""}, {L"", L""}, {L"1:\\x", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(DrivePart(c.path), c.drive) << c.path;
}
