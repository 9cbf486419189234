/*
 * Counts files and bytes cleaned per category twice, for this run and for all runs. LoadTotals
 * reads the all-runs totals from the settings and zeroes this run, AddCleaned adds to both, and
 * SaveTotals writes the totals back.
 */
#include "frame/runstate.h"

#include "frame/settings.h"

namespace vtl {

void RunState::AddCleaned(int category, long long files, long long bytes) {
  // A category outside 1 to 6 counts nothing but still marks activity.
  if (category >= 1 && category <= kCategories) {
    runFiles[static_cast<size_t>(category)] += files;
    totalFiles[static_cast<size_t>(category)] += files;
    runBytes[static_cast<size_t>(category)] += bytes;
    totalBytes[static_cast<size_t>(category)] += bytes;
  }
  activity = true;
}

void RunState::AddActivityLine(const std::wstring& text) {
  activityLog.push_back(text);
  activity = true;
}

void RunState::LoadTotals(const Settings& settings) {
  for (int n = 1; n <= kCategories; ++n) {
    totalFiles[static_cast<size_t>(n)] = settings.TotalFiles(n);
    totalBytes[static_cast<size_t>(n)] = settings.TotalSpace(n);
  }
  runFiles.fill(0);
  runBytes.fill(0);
  activity = false;
}

bool RunState::SaveTotals(const Settings& settings) const {
  bool ok = true;
  for (int n = 1; n <= kCategories; ++n) {
    // Keeps writing after a failure; ok only records that one happened.
    ok &= settings.WriteTotalFiles(n, totalFiles[static_cast<size_t>(n)]);
    ok &= settings.WriteTotalSpace(n, totalBytes[static_cast<size_t>(n)]);
  }
  return ok;
}

}  // namespace vtl
