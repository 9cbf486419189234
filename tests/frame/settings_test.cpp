/*
 * Tests check how Settings reads and writes an INI file given by path. Missing files, missing
 * sections and broken values fall back to defaults. Report totals for categories 1 to 6 round-trip
 * as 64-bit decimal text, and negative 32-bit values are read back as their unsigned pattern. The
 * ShutdownManager group is written with only its password protected, and ReadShutdown reports
 * through SecretState how that password was found. Each test builds its own file in a TempDir, and
 * the two helpers below are shared by several tests.
 */
#include <gtest/gtest.h>

#include "frame/dpapi.h"
#include "frame/settings.h"
#include "frame/strings.h"
#include "support/fixtures.h"

using vtl::SecretState;
using vtl::Settings;
using vtl::ShutdownSettings;
using vtl::test::ReadFile;
using vtl::test::TempDir;
using vtl::test::WriteFile;

namespace {

// True when the text appears in the bytes in any of the forms an INI file may use.
bool ContainsText(const std::string& bytes, std::wstring_view text) {
  const std::string utf8 = vtl::WideToUtf8(text);
  // Raw wchar_t bytes, two per unit as on Windows, so a file holding UTF-16 in the machine's byte
  // order also matches; on a little-endian machine L"ab" gives the four bytes a, 0, b, 0.
  const std::string utf16(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  return bytes.find(utf8) != std::string::npos || bytes.find(utf16) != std::string::npos;
}

// The defaults a reader must produce whenever the ShutdownManager section or a key in it is absent
// or unusable; shared by the missing-file, missing-section and random-bytes cases.
void ExpectShutdownDefaults(const ShutdownSettings& s) {
  EXPECT_FALSE(s.Enabled);
  EXPECT_EQ(s.Type, 0);
  EXPECT_EQ(s.Hour, 12);
  EXPECT_EQ(s.Min, 0);
  EXPECT_EQ(s.Every, 1);
  EXPECT_TRUE(s.Ask);
  EXPECT_EQ(s.WeekDay, 1);
  EXPECT_EQ(s.MonthDay, 1);
  EXPECT_EQ(s.RunAsUsername, L"");
  EXPECT_EQ(s.RunAsPassword, L"");
  EXPECT_EQ(s.Day, 1);
  EXPECT_EQ(s.Month, 1);
  EXPECT_EQ(s.Year, 2004);
}

}  // namespace

TEST(Settings, MissingFileOrSectionsGiveTheDefaults) {
  TempDir dir;
  {
    Settings missing(dir / L"vt.ini");
    EXPECT_EQ(missing.Lang(), L"english");
    for (int n = 1; n <= 6; ++n) {
      EXPECT_EQ(missing.TotalFiles(n), 0);
      EXPECT_EQ(missing.TotalSpace(n), 0);
    }
    // Preset to a value other than the expected one, so the check after the call proves
    // ReadShutdown writes Empty instead of leaving the variable alone.
    SecretState state = SecretState::Protected;
    ExpectShutdownDefaults(missing.ReadShutdown(&state));
    EXPECT_EQ(state, SecretState::Empty);
  }
  // Other sections present, ShutdownManager absent.
  WriteFile(dir / L"other.ini", "[General]\r\nLang=german\r\n[Report]\r\nTotalFiles3=5\r\n");
  Settings other(dir / L"other.ini");
  EXPECT_EQ(other.Lang(), L"german");
  EXPECT_EQ(other.TotalFiles(3), 5);
  // Called without a state pointer, which must be accepted.
  ExpectShutdownDefaults(other.ReadShutdown());
}

TEST(Settings, TotalsPast32BitsRoundTripAsDecimals) {
  TempDir dir;
  Settings s(dir / L"vt.ini");
  const long long values[] = {0, 1, 2147483648LL, 5000000000LL, 1LL << 62};
  for (int n = 1; n <= 6; ++n) {
    // Worked example for n = 1: files get values[1] + 1 = 2 and space gets values[3] + 1 =
    // 5000000001, the text checked below; n = 4 stores 2^62 + 4 files.
    ASSERT_TRUE(s.WriteTotalFiles(n, values[n % 5] + n));
    ASSERT_TRUE(s.WriteTotalSpace(n, values[(n + 2) % 5] + n));
  }
  for (int n = 1; n <= 6; ++n) {
    EXPECT_EQ(s.TotalFiles(n), values[n % 5] + n);
    EXPECT_EQ(s.TotalSpace(n), values[(n + 2) % 5] + n);
  }
  // Kept as plain decimal text, so the file stays readable and editable.
  EXPECT_EQ(s.File().ReadString(L"Report", L"TotalSpace1", L""), L"5000000001");
  // Categories outside 1..6 are neither read nor written.
  EXPECT_FALSE(s.WriteTotalFiles(0, 1));
  EXPECT_FALSE(s.WriteTotalSpace(7, 1));
  EXPECT_EQ(s.TotalFiles(7), 0);
  // A missing key returns the default "none", so this shows the refused write created no
  // TotalFiles0 key.
  EXPECT_EQ(s.File().ReadString(L"Report", L"TotalFiles0", L"none"), L"none");
}

TEST(Settings, OldWrappedAndGarbageTotalsReadSane) {
  struct Case {
    const char* stored;
    long long expected;
  };
  // A negative value that fits in 32 bits is read as that value plus 4294967296, so -1 gives
  // 4294967295. Anything more negative, non-numeric, too large for 64 bits, or empty reads as 0.
  static constexpr Case cases[] = {
      {"123", 123},
      {"2147483647", 2147483647LL},
      {"-1294967296", 3000000000LL},  // 3,000,000,000 written as its low 32 bits
      {"-1", 4294967295LL},
      {"-2147483648", 2147483648LL},
      {"-5000000000", 0},  // negative and wider than 32 bits: nobody wrote that
      {"12 MB", 0},
      {"99999999999999999999", 0},
      {"", 0},
  };
  // Twelve keys hold the cases: TotalSpace1..6 first, then TotalFiles1..6.
  static_assert(std::size(cases) <= 12);
  auto key = [](size_t i) {
    // With nine cases, i = 0..5 gives TotalSpace1..6 and i = 6..8 gives TotalFiles1..3; for
    // example, i = 7 gives TotalFiles2.
    return (i < 6 ? "TotalSpace" : "TotalFiles") + std::to_string(i % 6 + 1);
  };
  TempDir dir;
  std::string text = "[Report]\r\n";
  for (size_t i = 0; i < std::size(cases); ++i) text += key(i) + "=" + cases[i].stored + "\r\n";
  WriteFile(dir / L"vt.ini", text);

  Settings s(dir / L"vt.ini");
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(key(i) + "=" + cases[i].stored);
    // Same mapping as key(i), so the getter reads the key its case was stored under.
    const int n = static_cast<int>(i % 6 + 1);
    EXPECT_EQ(i < 6 ? s.TotalSpace(n) : s.TotalFiles(n), cases[i].expected);
  }
}

TEST(Settings, ShutdownGroupRoundTripsWithThePasswordProtected) {
  TempDir dir;
  Settings s(dir / L"vt.ini");
  ShutdownSettings in;
  in.Enabled = true;
  in.Type = 2;
  in.Hour = 23;
  in.Min = 45;
  in.Every = 3;
  in.Ask = false;
  in.WeekDay = 5;
  in.MonthDay = 28;
  in.RunAsUsername = L"PC\\Owner";
  // Non-ASCII characters check that protection round-trips wide text and not only ASCII.
  in.RunAsPassword = L"Tr0ub4dor&3 \x00E4\x00F6";
  in.Day = 31;
  in.Month = 12;
  in.Year = 2030;
  ASSERT_TRUE(s.WriteShutdown(in));

  SecretState state = SecretState::Empty;
  // Compares the whole struct, so every field, the password included, must survive the write.
  EXPECT_EQ(s.ReadShutdown(&state), in);
  EXPECT_EQ(state, SecretState::Protected);

  const std::string bytes = ReadFile(dir / L"vt.ini");
  // Neither the UTF-8 nor the UTF-16 form of the plain password may appear anywhere in the file.
  EXPECT_FALSE(ContainsText(bytes, L"Tr0ub4dor"));
  EXPECT_TRUE(vtl::IsProtectedText(s.File().ReadString(L"ShutdownManager", L"RunAsPassword", L"")));
  EXPECT_TRUE(ContainsText(bytes, L"PC\\Owner"));  // only the password is kept secret

  // Clearing the password leaves nothing behind.
  in.RunAsPassword.clear();
  ASSERT_TRUE(s.WriteShutdown(in));
  // A missing key would return "x", so this shows the key is still written, with an empty value.
  EXPECT_EQ(s.File().ReadString(L"ShutdownManager", L"RunAsPassword", L"x"), L"");
  EXPECT_EQ(s.ReadShutdown(&state), in);
  EXPECT_EQ(state, SecretState::Empty);
}

TEST(Settings, OldClearPasswordIsKeptAndProtectedAtTheNextWrite) {
  TempDir dir;
  WriteFile(dir / L"vt.ini",
            "[ShutdownManager]\r\nEnabled=1\r\nRunAsUsername=admin\r\nRunAsPassword=letmein\r\n");
  Settings s(dir / L"vt.ini");
  SecretState state = SecretState::Empty;
  ShutdownSettings read = s.ReadShutdown(&state);
  EXPECT_EQ(read.RunAsPassword, L"letmein");
  EXPECT_EQ(state, SecretState::ClearText);
  EXPECT_TRUE(ContainsText(ReadFile(dir / L"vt.ini"), L"letmein"));  // reading changes nothing

  // Writing back exactly what was read is enough to replace the plain value with protected text.
  ASSERT_TRUE(s.WriteShutdown(read));
  EXPECT_FALSE(ContainsText(ReadFile(dir / L"vt.ini"), L"letmein"));
  EXPECT_EQ(s.ReadShutdown(&state).RunAsPassword, L"letmein");
  EXPECT_EQ(state, SecretState::Protected);
}

TEST(Settings, UnreadableProtectedPasswordReadsEmpty) {
  TempDir dir;
  // Each value carries the protected prefix but cannot be turned back into a password: empty,
  // short, with characters outside base64, or a long run.
  const std::string stored[] = {"dpapi:", "dpapi:AAAA", "dpapi:not base64!",
                                "dpapi:" + std::string(400, 'Q')};
  for (const std::string& value : stored) {
    SCOPED_TRACE(value);
    WriteFile(dir / L"vt.ini", "[ShutdownManager]\r\nHour=7\r\nRunAsPassword=" + value + "\r\n");
    // A fresh Settings for every case, because the file is rewritten each time.
    Settings s(dir / L"vt.ini");
    SecretState state = SecretState::Empty;
    ShutdownSettings read = s.ReadShutdown(&state);
    EXPECT_EQ(read.RunAsPassword, L"");
    // The other keys of the group still read normally; only the password falls back.
    EXPECT_EQ(read.Hour, 7);
    EXPECT_EQ(state, SecretState::Unreadable);
  }
}

TEST(Settings, GarbageFileGivesDefaultsOrTheSoundValuesInIt) {
  TempDir dir;
  const std::string garbage = vtl::test::RandomBytes(2048, 77);
  // Readable keys between random bytes: sound ones are taken, broken ones give defaults.
  const std::string bytes = garbage.substr(0, 1024) +
                            "\r\n[Report]\r\nTotalFiles1=\x01\x02junk\r\nTotalSpace1="
                            "99999999999999999999999\r\nTotalFiles2=17\r\n[ShutdownManager]\r\n"
                            "Hour=abc\r\nYear=2010\r\nAsk=maybe\r\n" +
                            garbage.substr(1024);
  WriteFile(dir / L"vt.ini", bytes);
  Settings s(dir / L"vt.ini");
  EXPECT_EQ(s.Lang(), L"english");
  // Control bytes before "junk" make this value unusable, and an overflowing number does the same
  // for TotalSpace1.
  EXPECT_EQ(s.TotalFiles(1), 0);
  EXPECT_EQ(s.TotalSpace(1), 0);
  EXPECT_EQ(s.TotalFiles(2), 17);
  for (int n = 1; n <= 6; ++n) {
    EXPECT_GE(s.TotalFiles(n), 0);
    EXPECT_GE(s.TotalSpace(n), 0);
  }
  ShutdownSettings sd = s.ReadShutdown();
  // Hour=abc falls back to 12 and Ask=maybe to true, while Year=2010 in the same section is taken.
  EXPECT_EQ(sd.Hour, 12);
  EXPECT_EQ(sd.Year, 2010);
  EXPECT_TRUE(sd.Ask);
  // Reading alone never rewrites the file, even when it is mostly garbage.
  EXPECT_EQ(ReadFile(dir / L"vt.ini"), bytes);

  // Pure random bytes: every key at its default, the file untouched.
  WriteFile(dir / L"random.ini", garbage);
  Settings r(dir / L"random.ini");
  EXPECT_EQ(r.Lang(), L"english");
  ExpectShutdownDefaults(r.ReadShutdown());
  for (int n = 1; n <= 6; ++n) EXPECT_EQ(r.TotalSpace(n), 0);
  EXPECT_EQ(ReadFile(dir / L"random.ini"), garbage);
}
