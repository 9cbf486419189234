/*
 * Reads and writes the program's settings through one IniFile, section by section: history
 * retention, language, per-category cleaning totals and the scheduled-shutdown group, whose
 * password reaches the file only in protected form. Readers clamp or repair what they find and do
 * not fail. Writers keep going after a failed key and report false at the end.
 * SetAsideUnreadableIni renames a file that is not INI text out of the way, so later writes do not
 * overwrite what it held.
 */
#include "frame/settings.h"

#include <algorithm>
#include <cstdint>

#include "frame/appfolder.h"
#include "frame/door.h"
#include "frame/dpapi.h"
#include "frame/language.h"
#include "frame/win/handles.h"

namespace vtl {

namespace {

constexpr wchar_t kGeneral[] = L"General";
constexpr wchar_t kReport[] = L"Report";
constexpr wchar_t kShutdown[] = L"ShutdownManager";
constexpr wchar_t kHistory[] = L"History";
// Retention limits shared by the readers and the writer, which clamp to the same ranges.
constexpr int kDefaultKeepDays = 30, kMaxKeepDays = 3650;
constexpr int kDefaultHistoryMB = 64, kMaxHistoryMB = 4096;

// Categories 1 to 6, the same range RunState keeps.
bool ValidCategory(int category) { return category >= 1 && category <= 6; }

}  // namespace

std::optional<std::wstring> SetAsideUnreadableIni(const std::wstring& path) {
  win::FileHandle f(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  // A missing or unopenable file is left alone.
  if (!f) return std::nullopt;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(f.get(), &size)) return std::nullopt;
  // A settings file is a few kilobytes; one of megabytes is no settings file of ours.
  bool readable = size.QuadPart <= (4 << 20);
  // An empty file counts as readable and stays where it is.
  if (readable && size.QuadPart > 0) {
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    if (!::ReadFile(f.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) ||
        got != bytes.size())
      return std::nullopt;  // unreadable now is not proof of damage
    readable = LooksLikeIniText(bytes);
  }
  // The handle is closed before the move, because it was opened without FILE_SHARE_DELETE, which
  // would stop the rename.
  f.reset();
  if (readable) return std::nullopt;
  // Tries ".unreadable", then ".unreadable2" up to ".unreadable99". Only a refusal because the
  // name exists moves on to the next name; any other refusal gives up.
  for (int n = 1; n < 100; ++n) {
    const std::wstring aside = path + L".unreadable" + (n == 1 ? L"" : std::to_wstring(n));
    const door::Outcome moved = door::MoveOwnFile(path, aside, false);
    if (moved) return aside;
    if (moved.refusal != door::Refusal::Exists) return std::nullopt;
  }
  return std::nullopt;
}

std::wstring Settings::DefaultPath() { return AppFolder() + L"vt.ini"; }

int Settings::HistoryKeepDays() const {
  // A stored 0 reads as 1, and 5000 reads as 3650.
  return std::clamp(ini_.ReadInteger(kHistory, L"KeepDays", kDefaultKeepDays), 1, kMaxKeepDays);
}

long long Settings::HistoryMaxBytes() const {
  const int mb = std::clamp(ini_.ReadInteger(kHistory, L"MaxSizeMB", kDefaultHistoryMB), 1, kMaxHistoryMB);
  // Megabytes to bytes: the default 64 gives 67108864.
  return static_cast<long long>(mb) << 20;
}

bool Settings::WriteHistoryRetention(int keepDays, int maxSizeMB) const {
  // The days are written first, and the size is written even when that failed; either failure
  // makes the result false.
  const bool days = ini_.WriteInteger(kHistory, L"KeepDays", std::clamp(keepDays, 1, kMaxKeepDays));
  return ini_.WriteInteger(kHistory, L"MaxSizeMB", std::clamp(maxSizeMB, 1, kMaxHistoryMB)) && days;
}

std::wstring Settings::Lang() const { return ini_.ReadString(kGeneral, L"Lang", L"english"); }

long long Settings::ReadTotal(const wchar_t* prefix, int category) const {
  if (!ValidCategory(category)) return 0;
  // The key is the prefix and the category, such as "TotalSpace3" in section Report. A stored
  // -1294967296 is within 32 bits and reads back as 3000000000.
  const long long v = ini_.ReadInt64(kReport, prefix + std::to_wstring(category), 0);
  // Older versions wrote only the low 32 bits, so a total past 2 GB came back negative.
  // A total is never negative: the stored bits are the unsigned value. A negative value
  // wider than 32 bits was written by nobody and counts as no total.
  if (v < 0) return v >= INT32_MIN ? static_cast<long long>(static_cast<uint32_t>(v)) : 0;
  return v;
}

bool Settings::WriteTotal(const wchar_t* prefix, int category, long long value) const {
  if (!ValidCategory(category)) return false;
  return ini_.WriteInt64(kReport, prefix + std::to_wstring(category), value);
}

long long Settings::TotalFiles(int category) const { return ReadTotal(L"TotalFiles", category); }
long long Settings::TotalSpace(int category) const { return ReadTotal(L"TotalSpace", category); }
bool Settings::WriteTotalFiles(int category, long long value) const {
  return WriteTotal(L"TotalFiles", category, value);
}
bool Settings::WriteTotalSpace(int category, long long value) const {
  return WriteTotal(L"TotalSpace", category, value);
}

ShutdownSettings Settings::ReadShutdown(SecretState* state) const {
  ShutdownSettings s;
  s.Enabled = ini_.ReadBool(kShutdown, L"Enabled", s.Enabled);
  s.Type = ini_.ReadInteger(kShutdown, L"Type", s.Type);
  s.Hour = ini_.ReadInteger(kShutdown, L"Hour", s.Hour);
  s.Min = ini_.ReadInteger(kShutdown, L"Min", s.Min);
  s.Every = ini_.ReadInteger(kShutdown, L"Every", s.Every);
  s.Ask = ini_.ReadBool(kShutdown, L"Ask", s.Ask);
  s.WeekDay = ini_.ReadInteger(kShutdown, L"WeekDay", s.WeekDay);
  s.MonthDay = ini_.ReadInteger(kShutdown, L"MonthDay", s.MonthDay);
  s.RunAsUsername = ini_.ReadString(kShutdown, L"RunAsUsername", L"");
  s.Day = ini_.ReadInteger(kShutdown, L"Day", s.Day);
  s.Month = ini_.ReadInteger(kShutdown, L"Month", s.Month);
  s.Year = ini_.ReadInteger(kShutdown, L"Year", s.Year);

  // Four cases: nothing stored, clear text from before protection, protected text that unprotects,
  // and protected text that does not, which leaves the password empty.
  const std::wstring stored = ini_.ReadString(kShutdown, L"RunAsPassword", L"");
  SecretState found = SecretState::Empty;
  if (stored.empty()) {
    found = SecretState::Empty;
  } else if (!IsProtectedText(stored)) {
    // Written in clear before passwords were protected: still the user's password.
    s.RunAsPassword = stored;
    found = SecretState::ClearText;
  } else if (std::optional<std::wstring> clear = UnprotectText(stored)) {
    s.RunAsPassword = std::move(*clear);
    found = SecretState::Protected;
  } else {
    found = SecretState::Unreadable;
  }
  // state is optional; the settings returned are the same either way.
  if (state) *state = found;
  return s;
}

bool Settings::WriteShutdown(const ShutdownSettings& s) const {
  // Every write runs even after one has failed; ok only records that something was not stored.
  bool ok = true;
  ok &= ini_.WriteBool(kShutdown, L"Enabled", s.Enabled);
  ok &= ini_.WriteInteger(kShutdown, L"Type", s.Type);
  ok &= ini_.WriteInteger(kShutdown, L"Hour", s.Hour);
  ok &= ini_.WriteInteger(kShutdown, L"Min", s.Min);
  ok &= ini_.WriteInteger(kShutdown, L"Every", s.Every);
  ok &= ini_.WriteBool(kShutdown, L"Ask", s.Ask);
  ok &= ini_.WriteInteger(kShutdown, L"WeekDay", s.WeekDay);
  ok &= ini_.WriteInteger(kShutdown, L"MonthDay", s.MonthDay);
  ok &= ini_.WriteString(kShutdown, L"RunAsUsername", s.RunAsUsername);
  // An empty password is stored as an empty value, and a non-empty one only in the form
  // ProtectText returns. When that fails the key is not written, so the old stored password stays
  // and the result is false.
  if (s.RunAsPassword.empty()) {
    ok &= ini_.WriteString(kShutdown, L"RunAsPassword", L"");
  } else if (std::optional<std::wstring> protectedText = ProtectText(s.RunAsPassword)) {
    ok &= ini_.WriteString(kShutdown, L"RunAsPassword", *protectedText);
  } else {
    ok = false;
  }
  ok &= ini_.WriteInteger(kShutdown, L"Day", s.Day);
  ok &= ini_.WriteInteger(kShutdown, L"Month", s.Month);
  ok &= ini_.WriteInteger(kShutdown, L"Year", s.Year);
  return ok;
}

}  // namespace vtl
