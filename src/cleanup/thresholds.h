#pragma once
// The options of a large-file or old-file scan turned into the limits the scan compares
// with.
#include <cstdint>

namespace vtl {

// Units of the size list, in its order: "Bytes", "KB", "MB", "GB".
enum TSizeUnit : int { suBytes = 0, suKB = 1, suMB = 2, suGB = 3 };
// Periods of the age list, in its order: days, weeks, months (30 days), years (365 days).
enum TAgePeriod : int { apDays = 0, apWeeks = 1, apMonths = 2, apYears = 3 };

// value × unit in bytes, truncated toward zero, in 64 bits (100000 GB fits). A negative
// value or NaN gives 0; a unit outside the list counts as "MB", the list's default.
std::uint64_t LargeFileLimit(double value, int unitIndex);

// The value truncated toward zero, then × 1, 7, 30 or 365 days. A negative value or NaN
// gives 0; a period outside the list counts as years, the list's default.
int OldFileAgeDays(double value, int periodIndex);

}  // namespace vtl
