// When each kind of scheduled function falls due.
#include <gtest/gtest.h>

#include "scheduler/due.h"
#include "sched_fixtures.h"

using namespace vtl;
using namespace vtl::test;

namespace {

// One row of the table: the kind and its N, the moment of the check, the last run (0 where a case
// says it never ran) and whether the function should be due then.
struct DueCase {
  const char* what;
  int kind;
  int n;            // N of the kind (minutes, hours, days, weeks, months)
  DateTime now;
  DateTime lastRun;
  bool due;
};

// Gives the five counts the same N so that each kind reads its own field without the row naming
// it. Sets one fixed time, weekday, day of month and date for kinds 3, 4, 5 and 8, so that only
// the kind, N and last run differ from row to row.
TSchedFunc Func(const DueCase& c) {
  TSchedFunc f;
  f.enabled = true;
  f.intervalKind = c.kind;
  f.minutes = f.hours = f.days = f.weeks = f.months = c.n;
  f.hour = 10, f.minute = 30;   // kind 3: 10:30
  f.weekday = 1;                // kind 4: Monday
  f.dayOfMonth = 31;            // kind 5: the 31st, or the last day of a shorter month
  f.onDate = At(2026, 12, 14);  // kind 8: 14 Dec 2026 at 10:30
  f.onDateHour = 10, f.onDateMin = 30;
  f.lastRun = c.lastRun;
  return f;
}

// 14 Dec 2026 is a Monday.
const DueCase kCases[] = {
    {"kind 0 never", 0, 1, At(2026, 12, 14, 10, 30), 0, false},
    {"kind 6 never by the timer", 6, 1, At(2026, 12, 14, 10, 30), 0, false},
    {"kind 1 never ran: due at once", 1, 30, At(2026, 12, 14, 9, 0), 0, true},
    {"kind 1 exactly 30 minutes: not yet", 1, 30, At(2026, 12, 14, 9, 30), At(2026, 12, 14, 9, 0), false},
    {"kind 1 30 minutes and 5 s", 1, 30, At(2026, 12, 14, 9, 30, 5), At(2026, 12, 14, 9, 0), true},
    {"kind 1 N=75 after 70 minutes", 1, 75, At(2026, 12, 14, 10, 10), At(2026, 12, 14, 9, 0), false},
    {"kind 1 N=75 after 76 minutes", 1, 75, At(2026, 12, 14, 10, 16), At(2026, 12, 14, 9, 0), true},
    {"kind 1 last run in the future (clock set back)", 1, 30, At(2026, 12, 14, 9, 0), At(2026, 12, 15, 9, 0), true},
    {"kind 2 N=1 after 59 minutes", 2, 1, At(2026, 12, 14, 9, 59), At(2026, 12, 14, 9, 0), false},
    {"kind 2 N=1 after 61 minutes", 2, 1, At(2026, 12, 14, 10, 1), At(2026, 12, 14, 9, 0), true},
    {"kind 2 N=30 spans a day", 2, 30, At(2026, 12, 15, 15, 1), At(2026, 12, 14, 9, 0), true},
    {"kind 3 never ran, at 10:30", 3, 1, At(2026, 12, 14, 10, 30, 20), 0, true},
    {"kind 3 never ran, at 10:31", 3, 1, At(2026, 12, 14, 10, 31), 0, false},
    {"kind 3 ran in this minute already", 3, 1, At(2026, 12, 14, 10, 30, 45), At(2026, 12, 14, 10, 30, 5), false},
    {"kind 3 N=1 ran yesterday", 3, 1, At(2026, 12, 14, 10, 30), At(2026, 12, 13, 10, 30, 5), true},
    {"kind 3 N=2 ran yesterday", 3, 2, At(2026, 12, 14, 10, 30), At(2026, 12, 13, 10, 30), false},
    {"kind 3 N=2 ran two days ago, late in the day", 3, 2, At(2026, 12, 14, 10, 30), At(2026, 12, 12, 23, 59), true},
    {"kind 4 Monday, never ran", 4, 1, At(2026, 12, 14, 8, 0), 0, true},
    {"kind 4 Tuesday", 4, 1, At(2026, 12, 15, 8, 0), 0, false},
    {"kind 4 ran earlier this Monday", 4, 1, At(2026, 12, 14, 18, 0), At(2026, 12, 14, 8, 0), false},
    {"kind 4 N=1 ran last Monday", 4, 1, At(2026, 12, 14, 8, 0), At(2026, 12, 7, 23, 0), true},
    {"kind 4 N=2 ran last Monday", 4, 2, At(2026, 12, 14, 8, 0), At(2026, 12, 7, 8, 0), false},
    {"kind 4 N=2 ran two Mondays ago", 4, 2, At(2026, 12, 14, 8, 0), At(2026, 11, 30, 8, 0), true},
    {"kind 5 the 31st, never ran", 5, 1, At(2026, 12, 31, 12, 0), 0, true},
    {"kind 5 the 30th of a month with 31 days", 5, 1, At(2026, 12, 30, 12, 0), 0, false},
    {"kind 5 31 in November: its last day, the 30th", 5, 1, At(2026, 11, 30, 12, 0), 0, true},
    {"kind 5 31 in February of a leap year: the 29th", 5, 1, At(2028, 2, 29, 12, 0), 0, true},
    {"kind 5 31 in February of a common year: the 28th", 5, 1, At(2027, 2, 28, 12, 0), 0, true},
    {"kind 5 ran earlier this day", 5, 1, At(2026, 12, 31, 18, 0), At(2026, 12, 31, 9, 0), false},
    {"kind 5 N=1 ran last month", 5, 1, At(2026, 12, 31, 9, 0), At(2026, 11, 30, 9, 0), true},
    {"kind 5 N=2 ran last month", 5, 2, At(2026, 12, 31, 9, 0), At(2026, 11, 30, 9, 0), false},
    {"kind 5 N=2 across the year", 5, 2, At(2027, 1, 31, 9, 0), At(2026, 11, 30, 9, 0), true},
    {"kind 8 on the date and minute, never ran", 8, 1, At(2026, 12, 14, 10, 30, 40), 0, true},
    {"kind 8 the minute after", 8, 1, At(2026, 12, 14, 10, 31), 0, false},
    {"kind 8 the next day at 10:30", 8, 1, At(2026, 12, 15, 10, 30), 0, false},
    {"kind 8 ran on that date already (restart)", 8, 1, At(2026, 12, 14, 10, 30, 50), At(2026, 12, 14, 10, 30, 2), false},
    {"kind 8 last ran on another day", 8, 1, At(2026, 12, 14, 10, 30), At(2026, 12, 13, 10, 30), true},
};

// SCOPED_TRACE puts the row's text on any failure. The free space passed is a fixed 5,000,000,000
// bytes, and no row uses kind 7, the free-space kind, so that figure only serves as the third
// argument.
TEST(IsDue, EveryKindByItsOwnRule) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IsDue(Func(c), c.now, 5'000'000'000LL), c.due);
  }
}

// Kind 7 with mb = 200 compares free bytes with 200 × 1048576 = 209,715,200. Exactly that many is
// not due and 150 MB is, so the test is strictly below.
TEST(IsDue, FreeSpaceBelowTheThreshold) {
  TSchedFunc f;
  f.intervalKind = 7;
  f.mb = 200;
  const DateTime now = At(2026, 12, 14, 10, 0);
  EXPECT_FALSE(IsDue(f, now, 3LL << 30));         // 3 GB free
  EXPECT_FALSE(IsDue(f, now, 200LL * 1048576));   // exactly the threshold
  EXPECT_TRUE(IsDue(f, now, 150LL * 1048576));    // 150 MB free, and at every check after
  f.lastRun = now;
  // DateTime counts days, so 5.0 / 86400 is five seconds. A run recorded at `now` does not stop
  // kind 7 from being due again while space stays low.
  EXPECT_TRUE(IsDue(f, now + 5.0 / 86400, 150LL * 1048576));
  EXPECT_TRUE(IsDue(f, now, -1));                 // unreadable free space counts as due
  // 1,000,000,000 × 1048576 is about 1.05e15 bytes, which fits in 64 bits. The 3 << 40 free bytes
  // (about 3.3e12) lie below it, so the function is due.
  f.mb = 1'000'000'000;                           // the largest threshold does not overflow
  EXPECT_TRUE(IsDue(f, now, 3LL << 40));
}

// Free space is passed as 0, so kind 7 in slot 3 is due. The callback checks that `lastRun`
// already equals `now` when it is called, and the expected list {0, 3, 4} checks that due
// functions run in index order.
TEST(CheckFunctions, EachEnabledDueFunctionRunsInOrderWithItsLastRunSet) {
  std::array<TSchedFunc, kSchedFuncCount> funcs{};
  const DateTime now = At(2026, 12, 14, 10, 30);
  for (auto& f : funcs) f.intervalKind = 1, f.minutes = 30;
  funcs[0].enabled = true;                                   // never ran: due
  funcs[1].enabled = false;                                  // disabled
  // 0.001 day is 86.4 s, well inside the 30-minute interval, so slot 2 is enabled but not due.
  funcs[2].enabled = true, funcs[2].lastRun = now - 0.001;   // ran a minute ago
  funcs[3].enabled = true, funcs[3].intervalKind = 7;        // free space low
  // A last run at 9:00 is 90 minutes before `now`, past 30 minutes, so slot 4 is due.
  funcs[4].enabled = true, funcs[4].lastRun = At(2026, 12, 14, 9, 0);  // junk files take part too
  std::vector<int> ran;
  CheckFunctions(funcs, now, 0, [&](int i) {
    EXPECT_EQ(funcs[i].lastRun, now) << "last run is set before the run";
    ran.push_back(i);
  });
  EXPECT_EQ(ran, (std::vector<int>{0, 3, 4}));
  // A disabled function is skipped and its last run stays 0. A function that was not due keeps its
  // earlier last run.
  EXPECT_EQ(funcs[1].lastRun, 0);
  EXPECT_NE(funcs[2].lastRun, now);
}

}  // namespace
