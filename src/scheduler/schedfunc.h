#pragma once
// The scheduler's five functions and their storage in "vtsched.ini": one section per
// function, the General section for the program's own state. Every access opens the
// file anew, so the main program and the scheduler always see each other's values.
#include <windows.h>

#include <array>
#include <string>
#include <string_view>

#include "frame/inifile.h"

namespace vtl {

// Local date and time as a day count from 30 Dec 1899 with the time of day as the
// fraction (the system's variant time); 0 means "never".
using DateTime = double;

DateTime NowLocal();
SYSTEMTIME ToSystemTime(DateTime t);
DateTime FromSystemTime(const SYSTEMTIME& st);
// The date-time as text in the user's short date format followed by the 24-hour time.
std::wstring FormatDateTimeText(DateTime t);
// Reads a text written by FormatDateTimeText, by older versions in the user's locale
// (with or without a time, 12-hour times with AM/PM) or as a bare number of days. False
// when the text is no date of the years 100 to 9999.
bool ParseDateTimeText(std::wstring_view text, DateTime& out);

enum TSchedIndex : int { sfRegistry = 0, sfPrivacy = 1, sfFolders = 2, sfLaunch = 3, sfJunk = 4 };
inline constexpr int kSchedFuncCount = 5;

struct TSchedFunc {
  std::wstring name;
  bool enabled = false;
  int intervalKind = 0;  // 0 none, 1 minutes, 2 hours, 3 days, 4 weeks, 5 months, 6 Windows
                         // start, 7 free space on C: below MB, 8 once on a date
  int minutes = 30, hours = 1, days = 1, weeks = 1, months = 1;
  int hour = 0, minute = 0;
  int weekday = 1;     // 0 = Sunday
  int dayOfMonth = 1;  // 1..31
  int mb = 200;
  std::wstring parameters;
  DateTime onDate = 0;
  int onDateHour = 0, onDateMin = 0;
  DateTime lastRun = 0;

  bool operator==(const TSchedFunc&) const = default;
};

// The language message key of each function's name, by index.
std::wstring_view SchedFuncNameKey(int index);

class SchedSettings {
public:
  explicit SchedSettings(std::wstring iniPath) : ini_(std::move(iniPath)) {}
  // "vtsched.ini" in the application folder.
  static std::wstring DefaultPath();
  const IniFile& File() const { return ini_; }

  // Section<index+1>; a missing or unreadable value takes its default ("OnDate": the
  // moment of reading). The name is not stored; the caller sets it.
  TSchedFunc ReadFunc(int index) const;
  // Every key of the section; false when any did not reach the file.
  bool WriteFunc(int index, const TSchedFunc& f) const;

  bool Enabled() const;
  bool WriteEnabled(bool on) const;
  bool HideTrayIcon() const;
  long long Handle() const;
  bool WriteHandle(long long handle) const;

private:
  IniFile ini_;
};

// The logon entry: value "Vantrel Scheduler" under the current user's Run key holding the
// quoted program path and " /startup". Errors are ignored; true when the change was made.
inline constexpr std::wstring_view kLogonValueName = L"Vantrel Scheduler";
bool WriteLogonEntry(const std::wstring& exePath);
bool DeleteLogonEntry();
std::wstring ReadLogonEntry();  // empty when there is none

}  // namespace vtl
