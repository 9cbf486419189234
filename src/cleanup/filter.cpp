#include "cleanup/filter.h"

#include <cmath>

#include "frame/format.h"

namespace vtl {

long long FilterSizeLimit(double value, int unitIndex) {
  static const double kUnits[] = {1.0, 1024.0, 1048576.0, 1073741824.0};
  if (!std::isfinite(value) || value <= 0) return 0;
  const double unit = kUnits[unitIndex >= 0 && unitIndex < 4 ? unitIndex : 2];
  return static_cast<long long>(std::trunc(value * unit));
}

bool IsHiddenByFilter(const TFile& file, const FilterCriteria& c, const TMatch& nameMatcher) {
  if (c.byName && !file.Name.empty() && !nameMatcher.MatchesFile(file.Name)) return true;
  // By the day, as the user reads the calendars: a file written at any hour of the picked
  // day is neither older nor newer than it.
  const double writtenDay = std::floor(FileTimeToDate(file.LastWriteTime));
  if (c.notOlderThan && std::floor(c.notOlderDate) > writtenDay) return true;
  if (c.newerThan && writtenDay > std::floor(c.newerDate)) return true;
  const auto size = static_cast<long long>(file.Size);
  if (c.smallerThan && size >= c.smallerLimit) return true;
  if (c.largerThan && size <= c.largerLimit) return true;
  switch (file.Safety) {
    case 0: return !c.safe;
    case 1: return !c.warning;
    default: return !c.critical;
  }
}

}  // namespace vtl
