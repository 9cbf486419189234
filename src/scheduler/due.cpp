#include "scheduler/due.h"

#include <windows.h>

#include <algorithm>
#include <cmath>

namespace vtl {

namespace {

constexpr double kMinute = 1.0 / (24 * 60);

struct CalendarDay {
  int year, month, day, weekday, hour, minute;
  long dayNumber;  // whole days since 30 Dec 1899
};

CalendarDay Calendar(DateTime t) {
  const SYSTEMTIME st = ToSystemTime(t);
  return {st.wYear, st.wMonth, st.wDay, st.wDayOfWeek, st.wHour, st.wMinute,
          static_cast<long>(std::floor(t + 0.5 / 86400))};
}

int DaysInMonth(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[(month - 1) % 12];
}

// Elapsed-time kinds: due once more than n periods have passed since the last run. A
// last run in the future (the clock was set back) would hold the function off until that
// moment; it counts as elapsed instead.
bool Elapsed(DateTime now, DateTime last, int n, double period) {
  if (last == 0 || last > now) return true;
  return now - last > n * period + 1e-9;
}

}  // namespace

// Calendar kinds 3, 4 and 5 are due at a calendar match (hour and minute; weekday; day of
// month) when the function has never run, or when at least N calendar units lie between
// the last run and now:
//   days   - the difference of the two dates in days,
//   weeks  - that difference in whole 7-day spans,
//   months - the difference of the month numbers (year * 12 + month).
// With N at least 1 the unit rules out a second run in the same matching minute or day.
// Day of month 31 (or 30, 29) in a shorter month matches that month's last day.
bool IsDue(const TSchedFunc& f, DateTime now, long long freeBytesC) {
  const int n = std::max(1, f.intervalKind == 3 ? f.days : f.intervalKind == 4 ? f.weeks : f.months);
  const CalendarDay c = Calendar(now);
  const bool never = f.lastRun == 0;
  const CalendarDay l = Calendar(never ? now : f.lastRun);
  switch (f.intervalKind) {
    case 1:
      return Elapsed(now, f.lastRun, f.minutes, kMinute);
    case 2:
      return Elapsed(now, f.lastRun, f.hours, 60 * kMinute);
    case 3:
      if (c.hour != f.hour || c.minute != f.minute) return false;
      return never || c.dayNumber - l.dayNumber >= n;
    case 4:
      if (c.weekday != f.weekday) return false;
      return never || (c.dayNumber - l.dayNumber) / 7 >= n;
    case 5: {
      if (c.day != std::min(f.dayOfMonth, DaysInMonth(c.year, c.month))) return false;
      return never || (c.year * 12 + c.month) - (l.year * 12 + l.month) >= n;
    }
    case 7:
      return freeBytesC < static_cast<long long>(f.mb) * 1048576LL;
    case 8: {
      const CalendarDay on = Calendar(f.onDate);
      if (c.dayNumber != on.dayNumber || c.hour != f.onDateHour || c.minute != f.onDateMin)
        return false;
      return never || l.dayNumber != on.dayNumber;
    }
    default:
      return false;
  }
}

void CheckFunctions(std::array<TSchedFunc, kSchedFuncCount>& funcs, DateTime now,
                    long long freeBytesC, const std::function<void(int)>& run) {
  for (int i = 0; i < kSchedFuncCount; ++i) {
    if (!funcs[i].enabled || !IsDue(funcs[i], now, freeBytesC)) continue;
    funcs[i].lastRun = now;
    run(i);
  }
}

long long FreeBytesOfC() {
  ULARGE_INTEGER free{};
  if (!::GetDiskFreeSpaceExW(L"C:\\", &free, nullptr, nullptr)) return -1;
  return static_cast<long long>(std::min<ULONGLONG>(free.QuadPart, 0x7fffffffffffffffULL));
}

}  // namespace vtl
