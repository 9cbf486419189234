/*
 * Tests the formatting helpers: FormatSize and FormatSize64 turn byte counts into short size
 * texts, FileTimeToDate and SystemTimeToDate give day-count values whose fraction is the time of
 * day, DateTimeText prints such a value, and GetFileTypeInfo gives a type name and icon index.
 * Expected date texts come from the same Windows locale calls, so the tests hold under any user
 * locale.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <limits>

#include "frame/format.h"
#include "support/fixtures.h"
#include "support/ui_helpers.h"

using namespace vtl;

namespace {

// Builds the moment as local time and converts it to UTC, so each case names the wall-clock time
// FileTimeToDate should report; a failed conversion is recorded without stopping the test.
FILETIME LocalToFileTime(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s) {
  SYSTEMTIME st{};
  st.wYear = y; st.wMonth = mo; st.wDay = d; st.wHour = h; st.wMinute = mi; st.wSecond = s;
  FILETIME local{}, utc{};
  EXPECT_TRUE(::SystemTimeToFileTime(&st, &local));
  EXPECT_TRUE(::LocalFileTimeToFileTime(&local, &utc));
  return utc;
}

}  // namespace

TEST(SizeText, FormatSize) {
  // From 1024 up, sizes are divided into Kb, Mb or Gb, Gb being the largest, and cut rather than
  // rounded to two decimals: 1100 / 1024 = 1.074 gives 1.07, and 1048575 gives 1023.99, not 1024.
  const struct { std::uint64_t n; const wchar_t* text; } cases[] = {
      {0, L"0 bytes"},
      {512, L"512 bytes"},
      {1023, L"1023 bytes"},
      {1024, L"1 Kb"},
      {1034, L"1 Kb"},          // hundredths 0 are left out
      {1100, L"1.07 Kb"},
      {1536, L"1.50 Kb"},
      {1048575, L"1023.99 Kb"},
      {1048576, L"1 Mb"},
      {20971520, L"20 Mb"},
      {1073741823, L"1023.99 Mb"},
      {1073741824, L"1 Gb"},
      {1610612736, L"1.50 Gb"},
      {1084227584, L"1 Gb"},    // 1.0097 Gb: hundredths 0, so no decimals at all
      {5368709120ull, L"5 Gb"},
      {5497558138880ull, L"5120 Gb"},
      {std::numeric_limits<std::uint64_t>::max(), L"17179869183.99 Gb"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatSize(c.n, L"bytes", L"."), c.text) << c.n;
  }
  // Only the byte range uses the unit word passed in, and the separator replaces the decimal
  // point.
  EXPECT_EQ(FormatSize(1536, L"Bytes", L","), L"1,50 Kb");
  EXPECT_EQ(FormatSize(1023, L"Bytes", L","), L"1023 Bytes");
  // The form without a separator uses the system's.
  EXPECT_EQ(FormatSize(1536, L"bytes"), L"1" + SystemDecimalSeparator() + L"50 Kb");
  EXPECT_EQ(FormatSize(7, L"bytes"), L"7 bytes");
}

TEST(SizeText, FormatSize64) {
  // Negative counts are never scaled and stay in bytes, even the smallest long long; the largest
  // is just under 2^33 Gb.
  const struct { long long n; const wchar_t* text; } cases[] = {
      {-5, L"-5 bytes"},
      {std::numeric_limits<long long>::min(), L"-9223372036854775808 bytes"},
      {0, L"0 bytes"},
      {1023, L"1023 bytes"},
      {1024, L"1 Kb"},
      {1048575, L"1023.99 Kb"},
      {1610612736, L"1.50 Gb"},
      {5368709120ll, L"5 Gb"},
      {std::numeric_limits<long long>::max(), L"8589934591.99 Gb"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatSize64(c.n, L"."), c.text) << c.n;
}

TEST(DateValue, FileTimeToDateBoundaries) {
  // Only 1980 through 2107 are valid, with seconds kept in steps of two: 7:08:09 becomes 7:08:08
  // and 23:59:58 is the last moment. Times outside that range, a zero FILETIME, or one too large
  // to convert give 0.0.
  const struct {
    FILETIME ft;
    double value;
    const char* what;
  } cases[] = {
      {LocalToFileTime(1980, 1, 1, 0, 0, 0), 29221.0, "first DOS moment"},
      {LocalToFileTime(1979, 12, 31, 23, 59, 59), 0.0, "before DOS dates"},
      {LocalToFileTime(2004, 3, 5, 7, 8, 9), 38051.0 + (7 * 3600 + 8 * 60 + 8) / 86400.0,
       "odd seconds go down to even"},
      {LocalToFileTime(2107, 12, 31, 23, 59, 58), 75971.0 + 86398 / 86400.0, "last DOS moment"},
      {LocalToFileTime(2108, 1, 1, 0, 0, 0), 0.0, "after DOS dates"},
      {FILETIME{0, 0}, 0.0, "zero file time"},
      {FILETIME{0xFFFFFFFFu, 0xFFFFFFFFu}, 0.0, "file time out of range"},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(FileTimeToDate(c.ft), c.value) << c.what;
}

TEST(DateValue, TextLeavesOutMidnight) {
  SYSTEMTIME day{};
  day.wYear = 2004; day.wMonth = 3; day.wDay = 5; day.wDayOfWeek = 5;
  wchar_t date[128], time[128];
  ASSERT_GT(::GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &day, nullptr, date, 128, nullptr), 0);
  // A value with no fraction prints the short date alone.
  EXPECT_EQ(DateTimeText(38051.0), date);
  SYSTEMTIME noon = day;
  noon.wHour = 12; noon.wMinute = 30; noon.wSecond = 4;
  ASSERT_GT(::GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &noon, nullptr, time, 128), 0);
  EXPECT_EQ(DateTimeText(38051.0 + (12 * 3600 + 30 * 60 + 4) / 86400.0),
            std::wstring(date) + L" " + time);
  // Negative and NaN values give an empty text instead of a date.
  EXPECT_EQ(DateTimeText(-1.0), L"");
  EXPECT_EQ(DateTimeText(std::nan("")), L"");
  EXPECT_EQ(SystemTimeToDate(noon), 38051.0 + (12 * 3600 + 30 * 60 + 4) / 86400.0);
}

TEST(FileType, MissingFilesGetTheTypeOfTheirExtension) {
  test::TempDir dir;
  test::WriteFile(dir / L"here.txt", "x");
  const FileTypeInfo here = GetFileTypeInfo(dir / L"here.txt");
  // The missing path gets the same type name and icon as an existing file of its extension, so
  // without a file the lookup goes by extension.
  const FileTypeInfo gone = GetFileTypeInfo(L"C:\\no such folder\\gone.txt");
  EXPECT_FALSE(gone.typeName.empty());
  EXPECT_EQ(here.typeName, gone.typeName);
  EXPECT_EQ(here.icon, gone.icon);
  EXPECT_GE(gone.icon, 0);
}

TEST(FileType, ProgramsAndIconFilesShowTheirOwnPicture) {
  // The shell finds a file's own picture through its kind (DefaultIcon "%1"); the test
  // prefix registers the kinds Wine lacks.
  for (const wchar_t* kind : {L".exe", L".ico"}) {
    HKEY key = nullptr;
    // Without these kinds registered the shell cannot find per-file pictures, so the test is
    // skipped rather than failed.
    if (::RegOpenKeyExW(HKEY_CLASSES_ROOT, kind, 0, KEY_READ, &key) != ERROR_SUCCESS)
      GTEST_SKIP() << "this system has no file kind for " << kind;
    ::RegCloseKey(key);
  }
  test::TempDir dir;
  wchar_t self[MAX_PATH] = {}, system[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);  // this program carries our icon
  ::GetSystemDirectoryW(system, MAX_PATH);
  // Copies of this test program and the system Notepad give two .exe files whose own icons differ.
  ASSERT_TRUE(::CopyFileW(self, (dir / L"tool.exe").c_str(), FALSE));
  ASSERT_TRUE(::CopyFileW((std::wstring(system) + L"\\notepad.exe").c_str(), (dir / L"editor.exe").c_str(), FALSE));
  test::WriteFile(dir / L"program.ico", test::ReadFile(test::SourcePath(L"src\\app\\res\\vtl.ico")));
  test::WriteFile(dir / L"scheduler.ico", test::ReadFile(test::SourcePath(L"src\\app\\res\\vtlsched.ico")));
  // Two files of one kind with different pictures of their own: by the kind alone they
  // would look the same.
  const std::pair<const wchar_t*, const wchar_t*> pairs[] = {{L"tool.exe", L"editor.exe"},
                                                              {L"program.ico", L"scheduler.ico"}};
  for (const auto& [first, second] : pairs) {
    const FileTypeInfo a = GetFileTypeInfo(dir / first), b = GetFileTypeInfo(dir / second);
    EXPECT_NE(a.icon, b.icon) << first;
    EXPECT_EQ(a.typeName, b.typeName) << first;
    EXPECT_EQ(GetFileTypeInfo(dir / first).icon, a.icon);  // the same answer from the cache
  }
}
