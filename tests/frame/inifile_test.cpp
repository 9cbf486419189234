/*
 * Tests IniFile by writing INI text into a temp folder, opening it and comparing what the readers
 * and writers return. A missing file, section or key gives the caller's default. The number
 * readers take only whole decimal text that fits their width, and anything else falls back to the
 * default. ReadBool gives false for zero, true for other numbers, and the default for non-numbers.
 * Values containing CR or LF are refused without touching the file, and reads never change the
 * file, even one full of random bytes.
 */
#include <gtest/gtest.h>

#include <climits>

#include "frame/inifile.h"
#include "support/fixtures.h"

using vtl::IniFile;
using vtl::test::ReadFile;
using vtl::test::TempDir;
using vtl::test::WriteFile;

namespace {

// Row i is written as key K<i> in section N, so row 14 ("12abc") is key K14, which the final
// ReadBool check reuses.
struct NumberCase {
  const char* stored;  // value text after "Key="
  int asInteger;       // ReadInteger with default 7
  long long asInt64;   // ReadInt64 with default 7
  bool asBool;         // ReadBool with default true
};

// Default 7 (and true) marks a value that the reader must not take as a number.
const NumberCase kNumberCases[] = {
    {"42", 42, 42, true},
    {"-17", -17, -17, true},
    {"+3", 3, 3, true},
    {"   5   ", 5, 5, true},
    {"0", 0, 0, false},
    {"1", 1, 1, true},
    {"2", 2, 2, true},
    {"2147483647", INT_MAX, 2147483647LL, true},
    {"-2147483648", INT_MIN, -2147483648LL, true},
    {"2147483648", 7, 2147483648LL, true},
    {"-2147483649", 7, -2147483649LL, true},
    {"9223372036854775807", 7, LLONG_MAX, true},
    {"-9223372036854775808", 7, LLONG_MIN, true},
    {"9223372036854775808", 7, 7, true},
    {"12abc", 7, 7, true},
    {"abc", 7, 7, true},
    {"yes", 7, 7, true},
    {"false", 7, 7, true},
    {"0x10", 7, 7, true},
    {"1.5", 7, 7, true},
    {"- 4", 7, 7, true},
    {"", 7, 7, true},
};

}  // namespace

// Example: "2147483648" is one past INT_MAX, so ReadInteger falls back to 7 while ReadInt64
// returns it; "9223372036854775808" is past LLONG_MAX, so both fall back.
TEST(IniFile, NumbersAndBooleansFollowTheParseRules) {
  TempDir dir;
  // Each line ends in CRLF because the text goes to disk as raw bytes.
  std::string text = "[N]\r\n";
  for (size_t i = 0; i < std::size(kNumberCases); ++i) {
    text += 'K';
    text += std::to_string(i) + "=" + kNumberCases[i].stored + "\r\n";
  }
  WriteFile(dir / L"n.ini", text);
  IniFile ini(dir / L"n.ini");
  for (size_t i = 0; i < std::size(kNumberCases); ++i) {
    const NumberCase& c = kNumberCases[i];
    const std::wstring key = L"K" + std::to_wstring(i);
    // Failures are labelled with the stored text, since the key K<i> alone does not show which
    // case failed.
    SCOPED_TRACE(std::string("value \"") + c.stored + "\"");
    EXPECT_EQ(ini.ReadInteger(L"N", key, 7), c.asInteger);
    EXPECT_EQ(ini.ReadInt64(L"N", key, 7), c.asInt64);
    EXPECT_EQ(ini.ReadBool(L"N", key, true), c.asBool);
  }
  // A value that is no number leaves a false default false as well.
  EXPECT_FALSE(ini.ReadBool(L"N", L"K14", false));
}

TEST(IniFile, MissingFileSectionOrKeyGivesTheDefault) {
  TempDir dir;
  IniFile missing(dir / L"none.ini");
  EXPECT_EQ(missing.ReadString(L"General", L"Lang", L"english"), L"english");
  EXPECT_EQ(missing.ReadInteger(L"General", L"X", -3), -3);
  EXPECT_TRUE(missing.ReadBool(L"General", L"X", true));
  EXPECT_FALSE(vtl::test::Exists(dir / L"none.ini"));  // reading creates nothing

  WriteFile(dir / L"some.ini", "[Other]\r\nLang=german\r\n[General]\r\nKey=1\r\nEmpty=\r\n");
  IniFile some(dir / L"some.ini");
  // Lang exists only under Other, so the General lookup checks that keys are never taken from
  // another section.
  EXPECT_EQ(some.ReadString(L"General", L"Lang", L"english"), L"english");
  EXPECT_EQ(some.ReadString(L"Other", L"Lang", L"english"), L"german");
  // A key that is there but empty is an empty text, and no number.
  EXPECT_EQ(some.ReadString(L"General", L"Empty", L"english"), L"");
  EXPECT_EQ(some.ReadInteger(L"General", L"Empty", 9), 9);
}

TEST(IniFile, WrittenValuesReadBackAndOtherKeysStay) {
  TempDir dir;
  IniFile ini(dir / L"w.ini");
  const std::wstring longText(5000, L'x');
  // Mixed non-ASCII scripts check that wide text survives a write and read unchanged.
  const std::wstring unicode = L"\x041F\x0430\x0440\x043E\x043B\x044C \x540D\x524D \x00E9";
  ASSERT_TRUE(ini.WriteString(L"S", L"Long", longText));
  ASSERT_TRUE(ini.WriteString(L"S", L"Unicode", unicode));
  ASSERT_TRUE(ini.WriteInteger(L"S", L"Int", -123456));
  ASSERT_TRUE(ini.WriteInt64(L"S", L"Big", 5000000000LL));
  ASSERT_TRUE(ini.WriteBool(L"S", L"On", true));
  ASSERT_TRUE(ini.WriteBool(L"S", L"Off", false));
  ASSERT_TRUE(ini.WriteInteger(L"T", L"Int", 1));

  EXPECT_EQ(ini.ReadString(L"S", L"Long", L""), longText);
  EXPECT_EQ(ini.ReadString(L"S", L"Unicode", L""), unicode);
  EXPECT_EQ(ini.ReadInteger(L"S", L"Int", 0), -123456);
  EXPECT_EQ(ini.ReadInt64(L"S", L"Big", 0), 5000000000LL);
  // WriteBool stores the text "1" or "0", as the string reader shows.
  EXPECT_EQ(ini.ReadString(L"S", L"On", L""), L"1");
  EXPECT_EQ(ini.ReadString(L"S", L"Off", L""), L"0");
  EXPECT_EQ(ini.ReadInteger(L"T", L"Int", 0), 1);
  // The 64-bit value does not fit the 32-bit reader.
  EXPECT_EQ(ini.ReadInteger(L"S", L"Big", 7), 7);
}

TEST(IniFile, ValueWithLineBreakIsRefusedAndAddsNoKeys) {
  TempDir dir;
  IniFile ini(dir / L"v.ini");
  ASSERT_TRUE(ini.WriteString(L"ShutdownManager", L"RunAsUsername", L"admin"));
  // The raw bytes after one valid write, so any partial write by a refused value shows as a byte
  // difference.
  const std::string before = ReadFile(ini.Path());
  // The value holds CRLF, LF alone, or CR alone; if written, the text after the break would become
  // a new section or key line.
  for (const wchar_t* value : {L"x\r\n[General]\r\nLang=..\\..\\evil", L"x\nHour=3", L"x\rHour=3"}) {
    EXPECT_FALSE(ini.WriteString(L"ShutdownManager", L"RunAsUsername", value));
  }
  EXPECT_EQ(ReadFile(ini.Path()), before);
  // Confirms that no injected section or key became readable.
  EXPECT_EQ(ini.ReadString(L"General", L"Lang", L"english"), L"english");
  EXPECT_EQ(ini.ReadInteger(L"ShutdownManager", L"Hour", 12), 12);
  EXPECT_EQ(ini.ReadString(L"ShutdownManager", L"RunAsUsername", L""), L"admin");
}

TEST(IniFile, RandomBytesFileIsNeverChangedByReads) {
  // Fixed seeds keep the random content the same on every run.
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    TempDir dir;
    const std::string bytes = vtl::test::RandomBytes(4096, seed);
    WriteFile(dir / L"vt.ini", bytes);
    IniFile ini(dir / L"vt.ini");
    EXPECT_EQ(ini.ReadString(L"General", L"Lang", L"english"), L"english");
    EXPECT_EQ(ini.ReadInteger(L"Report", L"TotalFiles1", 0), 0);
    EXPECT_EQ(ini.ReadInt64(L"Report", L"TotalSpace1", 0), 0);
    EXPECT_TRUE(ini.ReadBool(L"ShutdownManager", L"Ask", true));
    // A byte-for-byte compare, so a read that rewrote or normalised the file would fail here.
    EXPECT_EQ(ReadFile(dir / L"vt.ini"), bytes);
  }
}
