// "vtsched.ini": every key with its default, round trips, files of older versions, and the
// parameter lists stored in it.
#include <gtest/gtest.h>

#include "scheduler/params.h"
#include "scheduler/schedfunc.h"
#include "support/fixtures.h"
#include "sched_fixtures.h"

using namespace vtl;
using namespace vtl::test;

namespace {

TEST(SchedSettings, AMissingFileGivesEveryDefault) {
  TempDir dir;
  const SchedSettings s(dir / L"vtsched.ini");
  EXPECT_TRUE(s.Enabled());
  EXPECT_FALSE(s.HideTrayIcon());
  EXPECT_EQ(s.Handle(), 0);
  const DateTime before = NowLocal();
  const TSchedFunc f = s.ReadFunc(2);
  EXPECT_FALSE(f.enabled);
  EXPECT_EQ(f.intervalKind, 0);
  EXPECT_EQ(f.minutes, 30);
  EXPECT_EQ(f.hours, 1);
  EXPECT_EQ(f.days, 1);
  EXPECT_EQ(f.weeks, 1);
  EXPECT_EQ(f.months, 1);
  EXPECT_EQ(f.hour, 0);
  EXPECT_EQ(f.minute, 0);
  EXPECT_EQ(f.weekday, 1);
  EXPECT_EQ(f.dayOfMonth, 1);
  EXPECT_EQ(f.mb, 200);
  EXPECT_GE(f.onDate, before - 1.0 / 86400);  // "the moment of reading"
  EXPECT_EQ(f.parameters, L"");
  EXPECT_EQ(f.lastRun, 0);
}

TEST(SchedSettings, EverySectionRoundTrips) {
  TempDir dir;
  const SchedSettings s(dir / L"vtsched.ini");
  for (int i = 0; i < kSchedFuncCount; ++i) {
    TSchedFunc f;
    f.enabled = i % 2 == 0;
    f.intervalKind = i + 3;
    f.minutes = 75 + i, f.hours = 24 + i, f.days = 3 + i, f.weeks = 2 + i, f.months = 11 - i;
    f.hour = 23, f.minute = 59, f.weekday = 6, f.dayOfMonth = 31, f.mb = 1'000'000'000;
    f.parameters = L"C:\\Temp|D:\\Cache \u00e9t\u00e9|";
    f.onDate = At(2027, 2, 28);
    f.onDateHour = 7, f.onDateMin = 5;
    f.lastRun = At(2026, 12, 14, 10, 30, 15 + i);
    ASSERT_TRUE(s.WriteFunc(i, f));
    EXPECT_EQ(s.ReadFunc(i), f) << "section " << i + 1;
  }
  ASSERT_TRUE(s.WriteEnabled(false));
  ASSERT_TRUE(s.WriteHandle(0x1234567));
  EXPECT_FALSE(s.Enabled());
  EXPECT_EQ(s.Handle(), 0x1234567);
  EXPECT_NE(ReadFile(dir / L"vtsched.ini").size(), 0u);
}

// A list longer than the 2047 characters older versions could read back must come back
// whole: a cut path would be emptied or started.
TEST(SchedSettings, ALongParameterListIsReadWhole) {
  TempDir dir;
  const SchedSettings s(dir / L"vtsched.ini");
  std::wstring list;
  for (int i = 0; list.size() < 9000; ++i) list += L"C:\\Some Folder\\Number " + std::to_wstring(i) + L"|";
  TSchedFunc f;
  f.parameters = list;
  ASSERT_TRUE(s.WriteFunc(sfFolders, f));
  EXPECT_EQ(s.ReadFunc(sfFolders).parameters, list);
}

TEST(SchedSettings, FilesOfOlderVersionsReadTheSame) {
  TempDir dir;
  // An ANSI file as the older scheduler wrote it: booleans as 1/0, dates in the US locale
  // of the test prefix with a 12-hour clock, a date-only OnDate.
  WriteFile(dir / L"vtsched.ini",
            "[General]\r\nEnabled=0\r\nHideTrayIcon=1\r\nHandle=0\r\nClose=0\r\n"
            "[Section3]\r\nEnabled=1\r\nIntervals=8\r\nOnDate=12/14/2026\r\nOnDateHour=10\r\n"
            "OnDateMin=30\r\nParameters=C:\\Temp|D:\\Cache\r\nLastRun=12/13/2026 9:05:07 PM\r\n"
            "[Section4]\r\nOnDate=not a date\r\nLastRun=garbage\r\nTime1=abc\r\nMB=99999999999\r\n");
  const SchedSettings s(dir / L"vtsched.ini");
  EXPECT_FALSE(s.Enabled());
  EXPECT_TRUE(s.HideTrayIcon());
  const TSchedFunc f = s.ReadFunc(sfFolders);
  EXPECT_TRUE(f.enabled);
  EXPECT_EQ(f.intervalKind, 8);
  EXPECT_EQ(f.onDate, At(2026, 12, 14));
  EXPECT_EQ(f.lastRun, At(2026, 12, 13, 21, 5, 7));
  EXPECT_EQ(ParamPaths(f.parameters), (std::vector<std::wstring>{L"C:\\Temp", L"D:\\Cache"}));
  // Unreadable values take their defaults.
  const TSchedFunc g = s.ReadFunc(sfLaunch);
  EXPECT_EQ(g.lastRun, 0);
  EXPECT_GT(g.onDate, At(2026, 1, 1));
  EXPECT_EQ(g.minutes, 30);
  EXPECT_EQ(g.mb, 200);
}

TEST(DateTimeText, ReadsWhatItWritesAndRefusesWhatIsNoDate) {
  for (DateTime t : {At(2026, 12, 14, 10, 30, 15), At(1999, 1, 1), At(2038, 2, 28, 23, 59, 59)}) {
    DateTime back = -1;
    ASSERT_TRUE(ParseDateTimeText(FormatDateTimeText(t), back)) << FormatDateTimeText(t).size();
    EXPECT_EQ(back, t);
  }
  DateTime never = -1;
  ASSERT_TRUE(ParseDateTimeText(FormatDateTimeText(0), never));
  EXPECT_EQ(never, 0);
  DateTime x = 0;
  // "3000000" days is past the year 9999: as a last run it would never come due again.
  for (const wchar_t* bad : {L"", L"tomorrow", L"2/30/2026", L"13/1/2026", L"12/14/2026 25:00:00", L"1/2", L"3000000"})
    EXPECT_FALSE(ParseDateTimeText(bad, x)) << std::wstring(bad).size();
}

struct SplitCase {
  const wchar_t* text;
  std::vector<std::wstring> items;
  std::vector<std::wstring> paths;
};

TEST(Params, ListsAreCutAtEveryBar) {
  const SplitCase cases[] = {
      {L"", {}, {}},
      {L"C:\\Temp|D:\\Cache|", {L"C:\\Temp", L"D:\\Cache"}, {L"C:\\Temp", L"D:\\Cache"}},
      {L"C:\\Temp|D:\\Cache", {L"C:\\Temp", L"D:\\Cache"}, {L"C:\\Temp", L"D:\\Cache"}},  // no final bar
      // Empty entries are kept as items (flag positions count them) but are no paths.
      {L"C:\\A||C:\\B|", {L"C:\\A", L"", L"C:\\B"}, {L"C:\\A", L"C:\\B"}},
      {L"|", {L""}, {}},
      {L"|| |", {L"", L"", L" "}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.text).size()));
    EXPECT_EQ(SplitParams(c.text), c.items);
    EXPECT_EQ(ParamPaths(c.text), c.paths);
  }
}

TEST(Params, FlagsDefaultToTrueWhenTheListIsShort) {
  const auto reg = SplitParams(L"1|0|1|");
  EXPECT_TRUE(ParamFlag(reg, rfCurrentUser));
  EXPECT_FALSE(ParamFlag(reg, rfLocalMachine));
  EXPECT_TRUE(ParamFlag(reg, rfUsers));
  const auto privacy = SplitParams(L"0|1|");  // everything but the cache
  EXPECT_FALSE(ParamFlag(privacy, pfCache));
  for (size_t i = pfCookies; i < kPrivacyFlagCount; ++i) EXPECT_TRUE(ParamFlag(privacy, i));
  EXPECT_FALSE(ParamFlag(SplitParams(L"yes|"), 0));  // only "1" is true
  EXPECT_EQ(JoinFlags({true, false, true}), L"1|0|1|");
  EXPECT_EQ(JoinPaths({L"C:\\Temp", L"D:\\Cache"}), L"C:\\Temp|D:\\Cache|");
}

TEST(LogonEntry, WritesTheQuotedPathWithStartupAndDeletesIt) {
  const std::wstring before = ReadLogonEntry();
  ASSERT_TRUE(WriteLogonEntry(L"C:\\Program Files\\Vantrel 2\\vtlsched.exe"));
  EXPECT_EQ(ReadLogonEntry(), L"\"C:\\Program Files\\Vantrel 2\\vtlsched.exe\" /startup");
  EXPECT_TRUE(DeleteLogonEntry());
  EXPECT_EQ(ReadLogonEntry(), L"");
  EXPECT_FALSE(DeleteLogonEntry());
  if (!before.empty()) {
    // Leave the prefix as it was found.
    HKEY key = nullptr;
    ::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                    KEY_SET_VALUE, &key);
    ::RegSetValueExW(key, L"Vantrel Scheduler", 0, REG_SZ, reinterpret_cast<const BYTE*>(before.c_str()),
                     static_cast<DWORD>((before.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
  }
}

}  // namespace
