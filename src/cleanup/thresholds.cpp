/*
 * Turns the option values into scan limits, bytes for large files and days for old files, clamped
 * at the top of their type.
 */
#include "cleanup/thresholds.h"

#include <cmath>
#include <limits>

namespace vtl {

std::uint64_t LargeFileLimit(double value, int unitIndex) {
  static constexpr double kUnits[] = {1.0, 1024.0, 1048576.0, 1073741824.0};
  const double unit = (unitIndex >= 0 && unitIndex < 4) ? kUnits[unitIndex] : kUnits[suMB];
  if (!(value > 0)) return 0;  // also NaN
  const double bytes = std::trunc(value * unit);
  // This constant is 2 to the 64th; from there on the cast would overflow, so the maximum is
  // given.
  if (bytes >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(bytes);
}

int OldFileAgeDays(double value, int periodIndex) {
  static constexpr int kDays[] = {1, 7, 30, 365};
  const int factor = (periodIndex >= 0 && periodIndex < 4) ? kDays[periodIndex] : kDays[apYears];
  if (!(value > 0)) return 0;
  const double whole = std::trunc(value);
  const double limit = static_cast<double>(std::numeric_limits<int>::max() / factor);
  // For years: INT_MAX / 365 = 5883516, so the result is 2147483340, the largest multiple of 365
  // that fits.
  if (whole >= limit) return std::numeric_limits<int>::max() / factor * factor;
  return static_cast<int>(whole) * factor;
}

}  // namespace vtl
