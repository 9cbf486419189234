#include "scheduler/schedfunc.h"

#include <windows.h>

#include "frame/appfolder.h"
#include "frame/door_registry.h"
#include "frame/strings.h"

namespace vtl {

namespace {

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::wstring SectionOf(int index) { return L"Section" + ToWString(index + 1); }

}  // namespace

DateTime NowLocal() {
  SYSTEMTIME st;
  ::GetLocalTime(&st);
  return FromSystemTime(st);
}

std::wstring FormatDateTimeText(DateTime t) {
  if (t == 0) return L"0";
  const SYSTEMTIME st = ToSystemTime(t);
  wchar_t date[128] = {}, time[64] = {};
  ::GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, 128, nullptr);
  swprintf(time, 64, L"%02u:%02u:%02u", st.wHour, st.wMinute, st.wSecond);
  return std::wstring(date) + L" " + time;
}

std::wstring_view SchedFuncNameKey(int index) {
  static constexpr std::wstring_view keys[kSchedFuncCount] = {
      L"sFuncRegistryCleaner", L"sFuncInternetPrivacy", L"sFuncFolderCleaner",
      L"sFuncAppLauncher", L"sFuncJunkFiles"};
  return index >= 0 && index < kSchedFuncCount ? keys[index] : std::wstring_view{};
}

std::wstring SchedSettings::DefaultPath() { return AppFolder() + L"vtsched.ini"; }

TSchedFunc SchedSettings::ReadFunc(int index) const {
  // One read of the section: every read of a key reads the whole file.
  const IniSection s = ini_.ReadSection(SectionOf(index));
  TSchedFunc f;
  f.enabled = s.ReadBool(L"Enabled", false);
  f.intervalKind = s.ReadInteger(L"Intervals", 0);
  f.minutes = s.ReadInteger(L"Time1", 30);
  f.hours = s.ReadInteger(L"Time2", 1);
  f.days = s.ReadInteger(L"Time3", 1);
  f.weeks = s.ReadInteger(L"Time4", 1);
  f.months = s.ReadInteger(L"Time5", 1);
  f.hour = s.ReadInteger(L"Hour", 0);
  f.minute = s.ReadInteger(L"Min", 0);
  f.weekday = s.ReadInteger(L"DayOfWeek", 1);
  f.dayOfMonth = s.ReadInteger(L"DayOfMonth", 1);
  f.mb = s.ReadInteger(L"MB", 200);
  if (!ParseDateTimeText(s.ReadString(L"OnDate", L""), f.onDate)) f.onDate = NowLocal();
  f.onDateHour = s.ReadInteger(L"OnDateHour", 0);
  f.onDateMin = s.ReadInteger(L"OnDateMin", 0);
  // Read whole however long it is: a list cut at a fixed length would end in a cut path.
  f.parameters = s.ReadString(L"Parameters", L"");
  if (!ParseDateTimeText(s.ReadString(L"LastRun", L"0"), f.lastRun)) f.lastRun = 0;
  return f;
}

bool SchedSettings::WriteFunc(int index, const TSchedFunc& f) const {
  const std::wstring s = SectionOf(index);
  // Each write rewrites the whole file, so a file holding a long list would be written
  // seventeen times per function; a value already stored is left as it is. A line break
  // is no stored value, so it stands for a key that is missing.
  const IniSection stored = ini_.ReadSection(s);
  const auto put = [&](const wchar_t* key, const std::wstring& value) {
    return stored.ReadString(key, L"\n") == value || ini_.WriteString(s, key, value);
  };
  const auto num = [](int v) { return ToWString(v); };
  bool ok = put(L"Enabled", f.enabled ? L"1" : L"0");
  ok &= put(L"Intervals", num(f.intervalKind));
  ok &= put(L"Time1", num(f.minutes));
  ok &= put(L"Time2", num(f.hours));
  ok &= put(L"Time3", num(f.days));
  ok &= put(L"Time4", num(f.weeks));
  ok &= put(L"Time5", num(f.months));
  ok &= put(L"Hour", num(f.hour));
  ok &= put(L"Min", num(f.minute));
  ok &= put(L"DayOfWeek", num(f.weekday));
  ok &= put(L"DayOfMonth", num(f.dayOfMonth));
  ok &= put(L"MB", num(f.mb));
  ok &= put(L"OnDate", FormatDateTimeText(f.onDate));
  ok &= put(L"OnDateHour", num(f.onDateHour));
  ok &= put(L"OnDateMin", num(f.onDateMin));
  ok &= put(L"Parameters", f.parameters);
  ok &= put(L"LastRun", FormatDateTimeText(f.lastRun));
  return ok;
}

bool SchedSettings::Enabled() const { return ini_.ReadBool(L"General", L"Enabled", true); }
bool SchedSettings::WriteEnabled(bool on) const { return ini_.WriteBool(L"General", L"Enabled", on); }
bool SchedSettings::HideTrayIcon() const { return ini_.ReadBool(L"General", L"HideTrayIcon", false); }
long long SchedSettings::Handle() const { return ini_.ReadInt64(L"General", L"Handle", 0); }
bool SchedSettings::WriteHandle(long long handle) const {
  return ini_.WriteInt64(L"General", L"Handle", handle);
}

bool WriteLogonEntry(const std::wstring& exePath) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
    return false;
  const std::wstring data = L"\"" + exePath + L"\" /startup";
  const std::wstring name(kLogonValueName);
  const bool ok = ::RegSetValueExW(key, name.c_str(), 0, REG_SZ,
                                   reinterpret_cast<const BYTE*>(data.c_str()),
                                   static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) ==
                  ERROR_SUCCESS;
  ::RegCloseKey(key);
  return ok;
}

bool DeleteLogonEntry() {
  // The program's own value, written by WriteLogonEntry: it goes through the registry door
  // like every removal (the rules still apply) but needs no backup.
  return door::RemoveRegistryItem(door::RegItem::Value(HKEY_CURRENT_USER, kRunKey, std::wstring(kLogonValueName)),
                                  door::RegOptions::OwnValue())
      .Done();
}

std::wstring ReadLogonEntry() {
  wchar_t buf[2048] = {};
  DWORD size = sizeof buf - sizeof(wchar_t);
  const std::wstring name(kLogonValueName);
  if (::RegGetValueW(HKEY_CURRENT_USER, kRunKey, name.c_str(), RRF_RT_REG_SZ, nullptr, buf,
                     &size) != ERROR_SUCCESS)
    return {};
  return buf;
}

}  // namespace vtl
