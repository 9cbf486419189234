#pragma once
// Which result rows the filter hides: by name mask, last-write date, size and safety.
#include <cstdint>
#include <string>

#include "cleanup/tfile.h"
#include "frame/matcher.h"

namespace vtl {

struct FilterCriteria {
  bool byName = false;
  std::wstring nameMask;
  bool notOlderThan = false;
  double notOlderDate = 0;  // date-time value: rows last written on an earlier day are hidden
  bool newerThan = false;
  double newerDate = 0;     // rows last written on a later day are hidden
  bool smallerThan = false;
  long long smallerLimit = 0;  // rows of this size or more are hidden
  bool largerThan = false;
  long long largerLimit = 0;   // rows of this size or less are hidden
  bool safe = true, warning = true, critical = true;
};

// value × unit ("Bytes", "KB", "MB", "GB") truncated toward zero.
long long FilterSizeLimit(double value, int unitIndex);

// `nameMatcher` holds the name mask; an empty name (an empty-folder row) always matches.
bool IsHiddenByFilter(const TFile& file, const FilterCriteria& c, const TMatch& nameMatcher);

}  // namespace vtl
