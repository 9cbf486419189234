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
  const std::wstring s = SectionOf(index);
  TSchedFunc f;
  f.enabled = ini_.ReadBool(s, L"Enabled", false);
  f.intervalKind = ini_.ReadInteger(s, L"Intervals", 0);
  f.minutes = ini_.ReadInteger(s, L"Time1", 30);
  f.hours = ini_.ReadInteger(s, L"Time2", 1);
  f.days = ini_.ReadInteger(s, L"Time3", 1);
  f.weeks = ini_.ReadInteger(s, L"Time4", 1);
  f.months = ini_.ReadInteger(s, L"Time5", 1);
  f.hour = ini_.ReadInteger(s, L"Hour", 0);
  f.minute = ini_.ReadInteger(s, L"Min", 0);
  f.weekday = ini_.ReadInteger(s, L"DayOfWeek", 1);
  f.dayOfMonth = ini_.ReadInteger(s, L"DayOfMonth", 1);
  f.mb = ini_.ReadInteger(s, L"MB", 200);
  if (!ParseDateTimeText(ini_.ReadString(s, L"OnDate", L""), f.onDate)) f.onDate = NowLocal();
  f.onDateHour = ini_.ReadInteger(s, L"OnDateHour", 0);
  f.onDateMin = ini_.ReadInteger(s, L"OnDateMin", 0);
  // Read whole however long it is: a list cut at a fixed length would end in a cut path.
  f.parameters = ini_.ReadString(s, L"Parameters", L"");
  if (!ParseDateTimeText(ini_.ReadString(s, L"LastRun", L"0"), f.lastRun)) f.lastRun = 0;
  return f;
}

bool SchedSettings::WriteFunc(int index, const TSchedFunc& f) const {
  const std::wstring s = SectionOf(index);
  bool ok = ini_.WriteBool(s, L"Enabled", f.enabled);
  ok &= ini_.WriteInteger(s, L"Intervals", f.intervalKind);
  ok &= ini_.WriteInteger(s, L"Time1", f.minutes);
  ok &= ini_.WriteInteger(s, L"Time2", f.hours);
  ok &= ini_.WriteInteger(s, L"Time3", f.days);
  ok &= ini_.WriteInteger(s, L"Time4", f.weeks);
  ok &= ini_.WriteInteger(s, L"Time5", f.months);
  ok &= ini_.WriteInteger(s, L"Hour", f.hour);
  ok &= ini_.WriteInteger(s, L"Min", f.minute);
  ok &= ini_.WriteInteger(s, L"DayOfWeek", f.weekday);
  ok &= ini_.WriteInteger(s, L"DayOfMonth", f.dayOfMonth);
  ok &= ini_.WriteInteger(s, L"MB", f.mb);
  ok &= ini_.WriteString(s, L"OnDate", FormatDateTimeText(f.onDate));
  ok &= ini_.WriteInteger(s, L"OnDateHour", f.onDateHour);
  ok &= ini_.WriteInteger(s, L"OnDateMin", f.onDateMin);
  ok &= ini_.WriteString(s, L"Parameters", f.parameters);
  ok &= ini_.WriteString(s, L"LastRun", FormatDateTimeText(f.lastRun));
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
